# The manual page for one host's reader: awk -v host=windows -f manual-for-host.awk PAGE.  Its
# parts for one host alone are between the comment lines '.\" unix' or '.\" windows' and
# '.\" end'; the other host's are left out, and the comment lines with them.
/^\.\\" (unix|windows)$/ { skipping = $2 != host; next }
/^\.\\" end$/ { skipping = 0; next }
!skipping
