# Turns the README into plain text for one host's reader: awk -v host=windows -f readme-text.awk
# README.md.  The README's parts for one host alone are between "<!-- unix -->" or
# "<!-- windows -->" and "<!-- end -->", on lines of their own or within a line; a
# "<!-- windows heading: Words -->" line gives the next heading that host's words.  What is left
# is reflowed into lines of at most 80 columns (CR LF for Windows): headings underlined, pictures
# and links to files left out, tables as aligned text.  A line that cannot be made to fit is an
# error, so that the text is never wider than the page.
BEGIN {
    width = 78
    page = 80
    ORS = host == "windows" ? "\r\n" : "\n"
    skipping = 0
    pending_blank = 0
    printed = 0
    failed = 0
    paragraph = ""
    rows = 0
    fenced = 0
    part_open = 0
}

function fail(message) {
    printf "readme-text: line %d: %s\n", NR, message > "/dev/stderr"
    failed = 1
}

function emit(line) {
    if (length(line) > page) {
        fail("\"" line "\" is wider than " page " columns")
    }
    if (pending_blank && printed) {
        print ""
    }
    pending_blank = 0
    print line
    printed = 1
}

function blank() { pending_blank = 1 }

# Another host's spans taken out of a line, this host's markers dropped.
function for_this_host(line,    out, at, rest, kind, ending) {
    out = ""
    while (match(line, /<!-- (unix|windows) -->/)) {
        kind = substr(line, RSTART + 5, RLENGTH - 9)
        out = out substr(line, 1, RSTART - 1)
        rest = substr(line, RSTART + RLENGTH)
        ending = index(rest, "<!-- end -->")
        if (ending == 0) {
            fail("a host's part opened within a line is not closed on it")
            return out rest
        }
        if (kind == host) {
            out = out substr(rest, 1, ending - 1)
        }
        line = substr(rest, ending + 12)
    }
    return out line
}

# Markdown's inline marks as plain text: no links to files the text goes without, no emphasis or
# code marks, escapes undone.
function plain(text) {
    gsub(/ \(\[[^]]*\]\([^)]*\)\)/, "", text)
    while (match(text, /\[[^]]*\]\([^)]*\)/)) {
        link = substr(text, RSTART, RLENGTH)
        sub(/\]\(.*/, "", link)
        text = substr(text, 1, RSTART - 1) substr(link, 2) substr(text, RSTART + RLENGTH)
    }
    gsub(/\*\*/, "", text)
    gsub(/`/, "", text)
    gsub(/\\\\/, "\\", text)
    gsub(/\\\|/, "|", text)
    return text
}

# Words filled into lines of the width, the first after FIRST, the rest after INDENT.
function fill(text, first, indent,    words, count, i, line, lead) {
    count = split(text, words, / +/)
    line = first
    lead = first
    for (i = 1; i <= count; i++) {
        if (words[i] == "") {
            continue
        }
        if (line != lead && length(line) + 1 + length(words[i]) > width) {
            emit(line)
            line = indent
            lead = indent
        }
        line = line (line == lead ? "" : " ") words[i]
    }
    if (line != lead) {
        emit(line)
    }
}

function end_paragraph() {
    if (paragraph != "") {
        fill(plain(paragraph), paragraph_first, paragraph_indent)
        paragraph = ""
        blank()
    }
}

function spaces(count,    text) {
    text = ""
    while (count-- > 0) {
        text = text " "
    }
    return text
}

# A table of two columns: the first padded to its widest cell and the second filled beside it,
# or, where the first is too wide for that, each row's second column filled under its first.
function end_table(    i, widest, beside, rule) {
    if (rows == 0) {
        return
    }
    widest = 0
    for (i = 1; i <= rows; i++) {
        if (length(left[i]) > widest) {
            widest = length(left[i])
        }
    }
    beside = widest <= 28
    for (i = 1; i <= rows; i++) {
        if (beside) {
            fill(right[i], left[i] spaces(widest + 2 - length(left[i])), spaces(widest + 2))
            if (i == 1) {
                rule = ""
                while (length(rule) < length(left[1])) rule = rule "-"
                rule = rule spaces(widest + 2 - length(left[1]))
                while (length(rule) < widest + 2 + length(right[1])) rule = rule "-"
                emit(rule)
            }
        } else {
            fill(left[i], "", "")
            fill(right[i], "    ", "    ")
            blank()
        }
    }
    rows = 0
    blank()
}

function table_row(line,    cells, count) {
    gsub(/\\\|/, "\001", line)
    sub(/^\| */, "", line)
    sub(/ *\|$/, "", line)
    count = split(line, cells, / *\| */)
    if (count != 2) {
        fail("a table of " count " columns; only two are laid out")
        return
    }
    rows++
    left[rows] = plain(cells[1])
    right[rows] = plain(cells[2])
    gsub(/\001/, "|", left[rows])
    gsub(/\001/, "|", right[rows])
}

# A code line too wide for the page is broken after its last comma that fits.
function code_line(line,    at) {
    while (length(line) > page) {
        at = page
        while (at > 0 && substr(line, at, 1) != ",") {
            at--
        }
        if (at == 0) {
            break
        }
        emit(substr(line, 1, at))
        line = substr(line, at + 1)
    }
    emit(line)
}

{ sub(/\r$/, "") }

/^<!-- (unix|windows) -->$/ {
    end_paragraph()
    end_table()
    skipping = $0 != "<!-- " host " -->"
    part_open = 1
    next
}
/^<!-- end -->$/ {
    end_paragraph()
    end_table()
    skipping = 0
    part_open = 0
    next
}
skipping { next }
/^<!-- [a-z]+ heading: .* -->$/ {
    if ($2 == host) {
        renamed = $0
        sub(/^<!-- [a-z]+ heading: /, "", renamed)
        sub(/ -->$/, "", renamed)
    }
    next
}
/^```/ {
    end_paragraph()
    end_table()
    fenced = !fenced
    if (!fenced) {
        blank()
    }
    next
}
fenced { code_line($0); next }
{ $0 = for_this_host($0) }
/^#+ / {
    end_paragraph()
    end_table()
    level = index($0, " ") - 1
    title = substr($0, level + 2)
    if (renamed != "") {
        title = renamed
        renamed = ""
    }
    title = plain(title)
    blank()
    emit(title)
    rule = ""
    while (length(rule) < length(title)) rule = rule (level == 1 ? "=" : level == 2 ? "-" : "~")
    emit(rule)
    blank()
    next
}
/^!\[/ { end_paragraph(); next }
/^\|/ {
    end_paragraph()
    if ($0 !~ /^\|[-|]*\|$/) {
        table_row($0)
    }
    next
}
{ end_table() }
/^$/ { end_paragraph(); blank(); next }
/^    / && paragraph == "" { code_line($0); next }
/^- / {
    end_paragraph()
    paragraph = substr($0, 3)
    paragraph_first = "- "
    paragraph_indent = "  "
    next
}
{
    if (paragraph == "") {
        paragraph_first = ""
        paragraph_indent = ""
    }
    paragraph = paragraph " " $0
}
END {
    end_paragraph()
    end_table()
    if (part_open || fenced) {
        fail("a host's part or a code block is not closed")
    }
    exit failed
}
