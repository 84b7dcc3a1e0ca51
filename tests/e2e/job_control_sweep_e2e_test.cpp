// The built program as a job of a real interactive shell (bash), case by case: started in the
// foreground, in the background, or from a script that ends; stopped, continued, put in the
// background and brought back at the menu, at a question, at the checklist, while a frame waits on
// a terminal that reads nothing and after the hand-over; the shell ending and the terminal hanging
// up; each with the traps a script may set. While the shell has the terminal, not one byte of the
// program's reaches it and its modes are the shell's; the program uses no CPU while it waits; it
// ends with the status the README gives, or paints its whole screen again once back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/e2e/form_waits.h"
#include "tests/e2e/shell_session.h"
#include "tests/temporary_files.h"
#include "tests/worked_example.h"

namespace {

enum class CaseStart { foreground, background, orphaned_after_drawing, orphaned_in_background };
enum class CasePhase { menu, question, checklist, frame_waiting, after_hand_over };
enum class CaseEvent { stop_asked, sigstop, sigttin, sigcont, shell_ends, hangup, hangup_at_key_wait, none };

struct SweepCase {
    const char* name;
    CaseStart start;
    CasePhase phase;
    CaseEvent event;
    const char* traps;  // set to be ignored in the shell first
};

// Every event in every phase where it can arrive, and each trap against the events it changes:
// the stops (SIGTSTP asked, or SIGSTOP) then bg then fg at each key wait, under each trap; a start
// in the background under each trap; the rest once.
constexpr SweepCase sweep_cases[] = {
    {"stop_asked_at_the_menu", CaseStart::foreground, CasePhase::menu, CaseEvent::stop_asked, ""},
    {"stop_asked_at_the_menu_ttou_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::stop_asked, "TTOU"},
    {"stop_asked_at_the_menu_tstp_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::stop_asked, "TSTP"},
    {"stop_asked_at_the_menu_both_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::stop_asked, "TTOU TSTP"},
    {"stop_asked_at_a_question", CaseStart::foreground, CasePhase::question, CaseEvent::stop_asked, ""},
    {"stop_asked_at_a_question_ttou_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::stop_asked, "TTOU"},
    {"stop_asked_at_a_question_tstp_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::stop_asked, "TSTP"},
    {"stop_asked_at_a_question_both_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::stop_asked, "TTOU TSTP"},
    {"stop_asked_at_the_checklist", CaseStart::foreground, CasePhase::checklist, CaseEvent::stop_asked, ""},
    {"stop_asked_at_the_checklist_ttou_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::stop_asked, "TTOU"},
    {"stop_asked_at_the_checklist_tstp_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::stop_asked, "TSTP"},
    {"stop_asked_at_the_checklist_both_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::stop_asked, "TTOU TSTP"},
    {"sigstop_at_the_menu", CaseStart::foreground, CasePhase::menu, CaseEvent::sigstop, ""},
    {"sigstop_at_the_menu_ttou_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::sigstop, "TTOU"},
    {"sigstop_at_the_menu_tstp_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::sigstop, "TSTP"},
    {"sigstop_at_the_menu_both_ignored", CaseStart::foreground, CasePhase::menu, CaseEvent::sigstop, "TTOU TSTP"},
    {"sigstop_at_a_question", CaseStart::foreground, CasePhase::question, CaseEvent::sigstop, ""},
    {"sigstop_at_a_question_ttou_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::sigstop, "TTOU"},
    {"sigstop_at_a_question_tstp_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::sigstop, "TSTP"},
    {"sigstop_at_a_question_both_ignored", CaseStart::foreground, CasePhase::question, CaseEvent::sigstop, "TTOU TSTP"},
    {"sigstop_at_the_checklist", CaseStart::foreground, CasePhase::checklist, CaseEvent::sigstop, ""},
    {"sigstop_at_the_checklist_ttou_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::sigstop, "TTOU"},
    {"sigstop_at_the_checklist_tstp_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::sigstop, "TSTP"},
    {"sigstop_at_the_checklist_both_ignored", CaseStart::foreground, CasePhase::checklist, CaseEvent::sigstop, "TTOU TSTP"},
    {"sigstop_while_a_frame_waits", CaseStart::foreground, CasePhase::frame_waiting, CaseEvent::sigstop, ""},
    {"sigstop_while_a_frame_waits_ttou_ignored", CaseStart::foreground, CasePhase::frame_waiting, CaseEvent::sigstop, "TTOU"},
    {"sigttin_while_a_frame_waits", CaseStart::foreground, CasePhase::frame_waiting, CaseEvent::sigttin, ""},
    {"sigstop_after_the_hand_over", CaseStart::foreground, CasePhase::after_hand_over, CaseEvent::sigstop, ""},
    {"sigcont_alone_at_a_question", CaseStart::foreground, CasePhase::question, CaseEvent::sigcont, ""},
    {"shell_ends_while_stopped", CaseStart::foreground, CasePhase::question, CaseEvent::shell_ends, ""},
    {"hangup_while_stopped", CaseStart::foreground, CasePhase::question, CaseEvent::hangup, ""},
    {"hangup_at_a_key_wait", CaseStart::foreground, CasePhase::question, CaseEvent::hangup_at_key_wait, ""},
    {"started_in_the_background", CaseStart::background, CasePhase::menu, CaseEvent::none, ""},
    {"started_in_the_background_ttou_ignored", CaseStart::background, CasePhase::menu, CaseEvent::none, "TTOU"},
    {"started_in_the_background_tstp_ignored", CaseStart::background, CasePhase::menu, CaseEvent::none, "TSTP"},
    {"started_in_the_background_both_ignored", CaseStart::background, CasePhase::menu, CaseEvent::none, "TTOU TSTP"},
    {"orphaned_after_drawing_then_continued", CaseStart::orphaned_after_drawing, CasePhase::menu, CaseEvent::sigcont, ""},
    {"orphaned_in_the_background", CaseStart::orphaned_in_background, CasePhase::menu, CaseEvent::none, ""},
};

const std::string all_keys = std::string("1") + worked_example_answers + "abcdq";

bool ignored_in(const SweepCase& sweep, const char* trap) {
    return std::strstr(sweep.traps, trap) != nullptr;
}

// One case's run; what went wrong, in failures.
struct CaseRun {
    explicit CaseRun(const SweepCase& sweep_case) : sweep(sweep_case) {}

    const SweepCase& sweep;
    ShellSession shell{};
    std::string directory = make_temporary_directory();
    pid_t program = -1;
    size_t keys_typed = 0;  // of all_keys
    std::string failures;
    long waited_ms = 0;
    long waiting_ticks = 0;
    termios shell_modes{};  // the shell's since its last prompt

    void fail(const std::string& what) { failures += what + "; "; }

    // Types the next keys of the run into the program.
    void type_keys(size_t count) {
        shell_type(&shell, all_keys.substr(keys_typed, count));
        keys_typed += count;
    }

    // The program's CPU over a wait of wait_ms, which must stay below 1% of it (with a tick's
    // grace for the clock's granularity).
    void wait_idle(int wait_ms) {
        long before = process_cpu_ticks(program);
        shell_wait_for(&shell, [] { return false; }, wait_ms);
        long after = process_cpu_ticks(program);
        if (before >= 0 && after >= 0) {
            waited_ms += wait_ms;
            waiting_ticks += after - before;
        }
    }

    bool wait_state(char state, int timeout_ms = 3000) {
        return shell_wait_for(&shell, [&] { return process_state(program) == state; }, timeout_ms);
    }

    bool gone() {
        return shell_wait_for(&shell, [&] {
            char state = process_state(program);
            return state == 0 || state == 'Z';
        });
    }

    // The output since from holds no byte of the program's: it sends an escape sequence with every
    // frame and hand-back, and nothing else here sends any. The modes are the shell's: those it
    // took the terminal with (handed back, they are its own line editing and echo).
    void expect_nothing_drawn_since(size_t from, const char* when, bool handed_back = true) {
        if (shell.output.find('\x1b', from) != std::string::npos) {
            fail(std::string("the program drew ") + when + ": " + shell.output.substr(from, 400));
        }
        termios now{};
        tcgetattr(shell.master, &now);
        if (now.c_lflag != shell_modes.c_lflag || now.c_iflag != shell_modes.c_iflag ||
            now.c_oflag != shell_modes.c_oflag || (handed_back && !shell_modes_in_force(&shell))) {
            fail(std::string("not the shell's modes ") + when);
        }
    }

    // The shell's next prompt after from, and from there on the shell has the terminal, in the
    // modes it has now.
    size_t shell_prompt_after(size_t from, const char* when) {
        if (!shell_wait_for_output(&shell, from, shell_prompt)) {
            fail(std::string("no prompt ") + when);
        }
        shell_settle(&shell);
        tcgetattr(shell.master, &shell_modes);
        return shell.output.size();
    }

    // The checklist with its second capability ticked, as the keys "a, b" leave it.
    bool second_mark_shown() {
        return emulated_row_text(&shell.terminal, capability_row_of('B'), label_column, label_column + 4) == "[X] B";
    }

    // The phase's screen, whole: what it shows, and nothing of the shell's left anywhere.
    bool phase_screen_shown() {
        bool shown = false;
        switch (sweep.phase) {
            case CasePhase::menu:
                shown = menu_prompt_shown(&shell.terminal);
                break;
            case CasePhase::question:
            case CasePhase::frame_waiting:
                shown = emulated_row_text(&shell.terminal, field_row(0), 1, 3) == "Jo ";
                break;
            case CasePhase::checklist:
                shown = second_mark_shown();
                break;
            case CasePhase::after_hand_over:
                break;
        }
        for (int row = 1; row <= screen_rows && shown; ++row) {
            std::string text = emulated_row_text(&shell.terminal, row);
            shown = text.find(shell_prompt) == std::string::npos && text.find("Stopped") == std::string::npos;
        }
        return shown;
    }

    void wait_for_phase_screen(const char* when) {
        if (!shell_wait_for(&shell, [&] { return phase_screen_shown(); })) {
            fail(std::string("the screen not painted whole ") + when + "; the terminal shows:\n" +
                 emulated_screen_text(&shell.terminal));
        }
    }

    void reach_phase() {
        if (!shell_wait_for(&shell, [&] { return menu_prompt_shown(&shell.terminal); })) {
            fail("no menu; the terminal shows:\n" + emulated_screen_text(&shell.terminal));
            return;
        }
        if (sweep.phase == CasePhase::question || sweep.phase == CasePhase::frame_waiting) {
            type_keys(3);  // 1, J, o
        } else if (sweep.phase == CasePhase::checklist) {
            type_keys(1 + worked_example_answers.size() + 2);  // ... a, b
        }
        if (sweep.phase == CasePhase::question || sweep.phase == CasePhase::frame_waiting || sweep.phase == CasePhase::checklist) {
            sweep_phase_reached();
        }
    }

    void sweep_phase_reached() {
        CasePhase shown = sweep.phase == CasePhase::frame_waiting ? CasePhase::question : sweep.phase;
        auto reached = [&] {
            return shown == CasePhase::question ? emulated_row_text(&shell.terminal, field_row(0), 1, 2) == "Jo"
                                                : second_mark_shown();
        };
        if (!shell_wait_for(&shell, reached)) {
            fail("the phase not reached; the terminal shows:\n" + emulated_screen_text(&shell.terminal));
        }
        shell_settle(&shell);
    }

    // Repaints for alternating widths while the terminal reads nothing, until the program's write
    // waits on it.
    void fill_the_terminal() {
        shell.reading = false;
        int queued = -1;
        for (int resize = 0; resize < 400; ++resize) {
            winsize size{};
            size.ws_row = 25;
            size.ws_col = static_cast<unsigned short>(resize % 2 == 0 ? 81 : 80);
            ioctl(shell.master, TIOCSWINSZ, &size);
            usleep(1000);
            int now = 0;
            ioctl(shell.master, FIONREAD, &now);
            if (now == queued && resize > 20) {
                break;
            }
            queued = now;
        }
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        ioctl(shell.master, TIOCSWINSZ, &size);
        usleep(20000);
    }

    // The rest of the run typed, the program's end, and its status and file.
    void finish(int status) {
        shell_settle(&shell);
        size_t from = shell.output.size();
        type_keys(all_keys.size() - keys_typed);
        if (!gone()) {
            fail("the program did not end");
            return;
        }
        shell_prompt_after(from, "after the end");
        expect_status(status);
        if (status == 0 && read_whole_file(directory + "/Smith.app") != worked_example_file) {
            fail("the file not whole");
        }
    }

    void expect_status(int status) {
        size_t from = shell.output.size();
        shell_type(&shell, "echo status=$?\n");
        std::string wanted = "status=" + std::to_string(status) + "\r\n";
        if (!shell_wait_for_output(&shell, from, wanted)) {
            size_t at = shell.output.find("status=", from);
            fail("not " + wanted.substr(0, wanted.size() - 2) + ": " +
                 (at == std::string::npos ? std::string("none") : shell.output.substr(at, 12)));
        }
    }

    // The shell has seen the background job stop. A job that stops right after bg continued it
    // may pass unseen for a while: bash takes one child's news for each SIGCHLD, and the two
    // SIGCHLDs of a continue and a stop can come as one, while a fg of a job it takes to be
    // running continues nothing. A child of its own that ends (sleep) has it look again; its
    // jobs builtin then says Stopped.
    void wait_until_the_shell_saw_the_stop() {
        for (int tries = 0; tries < 30; ++tries) {
            size_t from = shell.output.size();
            shell_type(&shell, "sleep 0; jobs\n");
            size_t listed = shell_prompt_after(from, "after jobs");
            if (shell.output.find("Stopped", from) < listed) {
                return;
            }
            shell_wait_for(&shell, [] { return false; }, 100);
        }
        fail("the shell never saw the job stop");
    }

    // In the background: stopped there with nothing drawn since the shell's output reached
    // `since`, then brought back with fg, its screen drawn whole, and the run finished.
    void stopped_in_the_background_then_fg(size_t since, const char* if_not_stopped) {
        if (!wait_state('T')) {
            fail(if_not_stopped);
            return;
        }
        wait_idle(200);
        shell_settle(&shell);
        expect_nothing_drawn_since(since, "in the background");
        wait_until_the_shell_saw_the_stop();
        shell_type(&shell, "fg\n");
        wait_for_phase_screen("at fg");
        finish(0);
    }

    // Stopped by the event, then bg and fg typed into the shell.
    void stop_then_bg_then_fg() {
        size_t before_stop = shell.output.size();
        bool asked = sweep.event == CaseEvent::stop_asked;
        kill(program, asked ? SIGTSTP : SIGSTOP);
        if (asked && ignored_in(sweep, "TSTP")) {
            // Ignored, as the caller left it: the program runs on, drawing nothing new.
            wait_idle(300);
            if (process_state(program) == 'T') {
                fail("stopped by a SIGTSTP the caller ignored");
            }
            finish(0);
            return;
        }
        if (!wait_state('T')) {
            fail("not stopped");
            return;
        }
        size_t stopped = shell_prompt_after(before_stop, "after the stop");
        wait_idle(200);
        expect_nothing_drawn_since(stopped, "while stopped");
        shell_type(&shell, "bg\n");
        shell_prompt_after(stopped, "after bg");
        if (ignored_in(sweep, "TTOU") && ignored_in(sweep, "TSTP")) {
            // Continued in the background with no stop left to it, it can never have the
            // terminal: it ends with status 2, saying why.
            if (!gone()) {
                fail("running on in the background");
                return;
            }
            shell_settle(&shell, 100);
            expect_nothing_drawn_since(stopped, "continued in the background");
            if (shell.output.find("cannot be stopped", stopped) == std::string::npos) {
                fail("no line says why it ended");
            }
            shell_type(&shell, "wait\n");
            shell_prompt_after(shell.output.size(), "after wait");
            return;
        }
        stopped_in_the_background_then_fg(stopped, "not stopped again in the background");
    }

    void run_foreground() {
        if (sweep.phase == CasePhase::after_hand_over) {
            run_after_the_hand_over();
            return;
        }
        shell_type(&shell, shell_program_command(&shell) + "\n");
        program = shell_program_pid(&shell);
        reach_phase();
        if (!failures.empty()) {
            return;
        }
        switch (sweep.event) {
            case CaseEvent::stop_asked:
            case CaseEvent::sigstop:
                if (sweep.phase == CasePhase::frame_waiting) {
                    run_stop_while_a_frame_waits();
                } else {
                    stop_then_bg_then_fg();
                }
                break;
            case CaseEvent::sigttin:
                run_stop_while_a_frame_waits();
                break;
            case CaseEvent::sigcont: {
                size_t before = shell.output.size();
                kill(program, SIGCONT);
                shell_wait_for_output(&shell, before, "\x1b[?7l");
                wait_for_phase_screen("after a continue");
                finish(0);
                break;
            }
            case CaseEvent::shell_ends:
            case CaseEvent::hangup:
            case CaseEvent::hangup_at_key_wait:
                run_shell_gone();
                break;
            case CaseEvent::none:
                break;
        }
    }

    // SIGSTOP (or SIGTTIN) while a repaint waits on a terminal that reads nothing: stopped
    // halfway by SIGSTOP, the rest of the frame never reaches the shell's terminal after bg;
    // SIGTTIN stops it once the frame is whole. Brought back, it paints the whole screen again.
    void run_stop_while_a_frame_waits() {
        wait_idle(100);
        fill_the_terminal();
        bool ttin = sweep.event == CaseEvent::sigttin;
        kill(program, ttin ? SIGTTIN : SIGSTOP);
        if (!ttin && !wait_state('T')) {
            fail("not stopped");
        }
        shell.reading = true;
        size_t read_from = shell.output.size();
        if (ttin && !wait_state('T')) {
            fail("not stopped once the frame was whole");
            return;
        }
        size_t stopped = shell_prompt_after(read_from, "after the stop");
        expect_nothing_drawn_since(stopped, "while stopped");
        shell_type(&shell, "bg\n");
        shell_prompt_after(stopped, "after bg");
        stopped_in_the_background_then_fg(stopped, "not stopped again in the background");
    }

    // The terminal handed over, the name's write waiting on a full FIFO: stopped, put in the
    // background and brought back, the program draws nothing again, and the name comes out whole.
    void run_after_the_hand_over() {
        std::string fifo = directory + "/name.fifo";
        mkfifo(fifo.c_str(), 0600);
        int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        size_t filled = 0;
        const char block[512] = {};
        for (ssize_t written; (written = write(filler, block, sizeof block)) > 0;) {
            filled += static_cast<size_t>(written);
        }
        shell_type(&shell, shell_program_command(&shell, " > " + fifo) + "\n");
        program = shell_program_pid(&shell);
        reach_phase();
        size_t before_q = shell.output.size();
        type_keys(all_keys.size());
        // Handed over: the screen cleared and handed back, the program waiting on the FIFO.
        shell_wait_for_output(&shell, before_q, "\x1b[?7h");
        shell_settle(&shell, 100);
        size_t handed_over = shell.output.size();
        kill(program, SIGSTOP);
        if (!wait_state('T')) {
            fail("not stopped");
        }
        size_t stopped = shell_prompt_after(handed_over, "after the stop");
        shell_type(&shell, "bg\n");
        shell_prompt_after(stopped, "after bg");
        shell_type(&shell, "fg\n");
        shell_settle(&shell, 200);
        std::string name;
        char buffer[4096];
        shell_wait_for(&shell, [&] {
            for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) {
                name.append(buffer, static_cast<size_t>(got));
            }
            char state = process_state(program);
            return state == 0 || state == 'Z';
        });
        close(reader);
        close(filler);
        shell_prompt_after(stopped, "after the end");
        expect_nothing_drawn_since(handed_over, "after the hand-over");
        if (name.size() != filled + std::strlen("Smith.app\n") || name.substr(filled) != "Smith.app\n") {
            fail("the name not whole on standard output");
        }
        expect_status(0);
    }

    // The shell exiting while the program is stopped (it sends the job SIGHUP), or the terminal
    // hanging up: the program ends, soon.
    void run_shell_gone() {
        if (sweep.event != CaseEvent::hangup_at_key_wait) {
            kill(program, SIGTSTP);
            if (!wait_state('T')) {
                fail("not stopped");
                return;
            }
            shell_settle(&shell);
        }
        if (sweep.event == CaseEvent::shell_ends) {
            size_t from = shell.output.size();
            shell_type(&shell, "exit\n");
            shell_wait_for_output(&shell, from, "stopped jobs");
            shell_settle(&shell);
            shell_type(&shell, "exit\n");
        } else {
            kill(shell.shell_pid, SIGHUP);  // as the terminal does when it hangs up
        }
        if (!gone()) {
            fail("running on after the shell went");
        }
    }

    void run_background() {
        shell_type(&shell, shell_program_command(&shell, " &") + "\n");
        program = shell_program_pid(&shell);
        shell_prompt_after(0, "after the start");
        if (ignored_in(sweep, "TTOU") && ignored_in(sweep, "TSTP")) {
            if (!gone()) {
                fail("running on in the background");
            }
            shell_settle(&shell, 100);
            expect_nothing_drawn_since(0, "started in the background");
            if (shell.output.find("cannot be stopped") == std::string::npos) {
                fail("no line says why it ended");
            }
            shell_type(&shell, "wait $!\n");
            expect_status(2);
            return;
        }
        stopped_in_the_background_then_fg(0, "not stopped in the background");
    }

    // Started in an orphaned job: the script's shell gone, so that no process of the job has a
    // parent in another job of the session, before the program starts (else the program's stop
    // stops the script's shell too, and the job waits, stopped, for the user's fg or bg).
    void let_the_program_start_once_orphaned(const std::string& gate) {
        bool orphaned = shell_wait_for(&shell, [&] {
            long parent = process_stat_field(program, 4);
            return parent > 0 && process_stat_field(static_cast<pid_t>(parent), 5) != process_stat_field(program, 5);
        });
        if (!orphaned) {
            fail("the script's shell did not end");
        }
        int opened = open(gate.c_str(), O_WRONLY);
        if (opened >= 0) {
            close(opened);
        }
    }

    // From a script that ends: the program drew while the script's shell had the terminal, then
    // was left in an orphaned job in the background; continued, it ends with status 2 at once,
    // drawing nothing. Or started in such a job, it ends at once.
    void run_orphaned() {
        bool drawing = sweep.start == CaseStart::orphaned_after_drawing;
        std::string gate = directory + "/gate";
        mkfifo(gate.c_str(), 0600);
        std::string command = drawing ? shell_program_command(&shell, " & sleep 0.5")
                                      : shell_program_command(&shell, " & exit", "read line < " + gate + "; ");
        command.replace(command.find("$$"), 2, "\\$\\$");  // for the script's shell, not this one
        std::string script = "bash -c \"" + command + "\"" + (drawing ? "\n" : " &\n");
        shell_type(&shell, script);
        program = shell_program_pid(&shell);
        if (!drawing) {
            let_the_program_start_once_orphaned(gate);
        }
        if (drawing) {
            if (!shell_wait_for(&shell, [&] { return menu_prompt_shown(&shell.terminal); })) {
                fail("no menu; the terminal shows:\n" + emulated_screen_text(&shell.terminal));
            }
            size_t left = shell_prompt_after(shell.output.size(), "after the script ended");
            // The script's shell left the terminal in the program's modes, which this one takes as
            // its own: the program, another job's now, touches neither them nor the screen.
            wait_idle(300);
            expect_nothing_drawn_since(left, "orphaned", false);
            kill(program, SIGCONT);
            if (!gone()) {
                fail("running on, orphaned");
            }
            shell_settle(&shell, 100);
            expect_nothing_drawn_since(left, "continued, orphaned", false);
        } else {
            if (!gone()) {
                fail("running on, orphaned");
            }
            shell_settle(&shell, 100);
            expect_nothing_drawn_since(0, "started orphaned");
        }
        if (shell.output.find("cannot be stopped") == std::string::npos) {
            fail("no line says why it ended");
        }
    }

    void run() {
        shell_start(&shell, directory, sweep.traps);
        tcgetattr(shell.master, &shell_modes);
        switch (sweep.start) {
            case CaseStart::foreground:
                run_foreground();
                break;
            case CaseStart::background:
                run_background();
                break;
            case CaseStart::orphaned_after_drawing:
            case CaseStart::orphaned_in_background:
                run_orphaned();
                break;
        }
        if (waited_ms > 0 && waiting_ticks * 10 * 100 > waited_ms + 1000) {
            fail("busy while it waited: " + std::to_string(waiting_ticks) + " ticks in " + std::to_string(waited_ms) +
                 " ms");
        }
        shell_close(&shell);
    }
};

// Every case at once, each with a shell and a terminal of its own: most of a case is waiting.
TEST(JobControlSweep, EveryCaseThroughARealShell) {
    if (access("/bin/bash", X_OK) != 0) {
        GTEST_SKIP() << "no bash here to run the program as its job";
    }
    constexpr size_t count = sizeof sweep_cases / sizeof sweep_cases[0];
    std::vector<std::string> failures(count);
    std::vector<std::thread> runs;
    for (size_t index = 0; index < count; ++index) {
        runs.emplace_back([&failures, index] {
            CaseRun run(sweep_cases[index]);
            run.run();
            failures[index] = run.failures;
        });
    }
    for (std::thread& run : runs) {
        run.join();
    }
    for (size_t index = 0; index < count; ++index) {
        EXPECT_EQ(failures[index], "") << sweep_cases[index].name;
    }
}

}  // namespace
