// bms-simulator: plays the battery management console on a pseudo terminal so
// the viewer can be run and tested without a battery.

#include "ConsoleFraming.h"
#include "DeviceConsole.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The only thing the signal handler touches, hence the type. The main loop and the waits inside
// sending look at it.
volatile std::sig_atomic_t g_stop = 0;
std::string g_link;

// The names are what --scenario and the scenario file are checked against; the behaviour hangs on
// comparisons with the same texts in Simulator and main(). A name added only here would act like
// "normal".
const char* const Scenarios[][2] = {
    {"normal", "answers every command at once"},
    {"slow", "sends replies at the real pace of a 115200 baud line"},
    {"split", "sends every reply in small random pieces, the \"$$\" split across two of them"},
    {"silent", "reads commands and never answers"},
    {"wakes", "ignores commands until --wake-after seconds after the first one, then answers"},
    {"sleeps", "deaf until the wake-up frame arrives while the line is at 1200 baud, then answers"},
    {"noterm", "answers without the \"$$\" terminator"},
    {"garbage", "sends random bytes and NUL bytes before every reply"},
    {"stream", "floods the line with text that never holds a terminator"},
    {"vanish", "disappears in the middle of the first \"unit\" reply"},
};

void usage(FILE* out)
{
    // The two %d in this text are filled in order by the arguments after it, first the pager
    // length, then the profile voltage. Moving those options around means moving the arguments
    // too.
    std::fprintf(
        out, "Usage: bms-simulator [--link PATH] [--units N] [--firmware NAME] [--scenario NAME] [--seed N]\n"
             "Plays the battery console on a pseudo terminal and prints the device path.\n\n"
             "  --link PATH      also make PATH a symbolic link to the device\n"
             "  --units N        number of battery units (1 to 99, default 16)\n"
             "  --firmware NAME  whose console tables it plays (default described)\n"
             "  --scenario NAME  how the device behaves (default normal)\n"
             "  --seed N         seed of the made-up values and pieces\n"
             "  --barcode TEXT   the barcode \"info\" names (default SIM0000000000001)\n"
             "  --wake-after S   seconds the \"wakes\" console sleeps after the first command (default 5)\n"
             "  --line-ends NAME crlf (default), crcrlf, lfcr, crlfcr, or mixed as captures show\n"
             "  --debug-prompt   the prompt of the console's debug mode, pylon_debug>\n"
             "  --scenario-file PATH  take the scenario from the first word of PATH, looked at\n"
             "                   before every command (a long run changes it while running)\n"
             "  --page N         stop every listing after N lines at the pager, 0: never (default:\n"
             "                   only the high-voltage bat listing pages, after %d lines)\n"
             "  --cells N        cells a bat listing shows: the high-voltage string's (default 60,\n"
             "                   real ones have 60 or 120) or a low-voltage module's (default 15, or 16)\n"
             "  --record PATH    append every line received to PATH, the line's speed before it\n"
             "  --cell-fault F   make one cell misbehave; may be given more than once:\n"
             "                     sink:MODULE:CELL[:MV]     its voltage sinks by MV (default 5) mV a listing\n"
             "                     balance:MODULE:CELL       it balances (Bal Y) and stands a little higher\n"
             "                     state:MODULE:CELL[:TEXT]  its volt state is TEXT (default Low)\n"
             "                   MODULE is the N of bat N; 0 the string of the high-voltage bat\n"
             "  --current-profile A:S,...  every module carries A amperes for S seconds, step after\n"
             "                   step from the first module table asked, then none, at %d mV\n"
             "  --profile-speed F  the profile runs F times faster than the clock (default 1)\n\n"
             "Scenarios:\n",
        ConsoleFraming::ListingPage, CurrentProfile::Millivolts);
    for (const auto& s : Scenarios)
        std::fprintf(out, "  %-9s %s\n", s[0], s[1]);
    std::fprintf(out, "\nFirmwares:\n");
    for (const auto& f : ModuleTables::Names)
        std::fprintf(out, "  %-9s %s\n", f.name, f.description);
}

void onSignal(int)
{
    g_stop = 1;
}

bool knownScenario(const std::string& name)
{
    // The left side is a std::string, so the texts are compared, not the pointers.
    return std::any_of(std::begin(Scenarios), std::end(Scenarios), [&](const auto& s) { return name == s[0]; });
}

// The scenario file's first word when it names a scenario; empty otherwise.
std::string scenarioIn(const std::string& path)
{
    // A file that is absent or unreadable gives an empty text, on which the caller keeps the
    // scenario it has.
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return {};
    // Room for the 31 characters fscanf() may store and the closing NUL.
    char word[32] = {};
    const int n = std::fscanf(file, "%31s", word);
    std::fclose(file);
    // A word that is no scenario, such as one read half-written, counts as no word at all.
    return n == 1 && knownScenario(word) ? std::string(word) : std::string();
}

// Sends the whole block over the non-blocking master, which may take only part of it at a time.
// False means an error or a stop request cut it short.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The buffer is full because the reader lags behind. The wait is bounded to 100 ms so
            // that a stop request is noticed even if nobody ever reads.
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                if (g_stop)
                    return false;
                continue;
            }
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The speed the other end has set on the line, which a pseudo terminal keeps
// without using it; 0 when it is none of the usual ones.
int lineBaud(int fd)
{
    // Also 0 when the slave side could not be opened. As 0 differs from SleepingBaud, an unknown
    // speed is treated like any speed other than 1200.
    termios tio{};
    if (fd < 0 || ::tcgetattr(fd, &tio) != 0)
        return 0;
    switch (::cfgetispeed(&tio)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

// The frame that wakes a console sleeping at 1200 baud.
const std::string WakeUpFrame = "~20014682C0048520FCC3\r";
// A plain number to compare with lineBaud(), not the termios constant B1200.
constexpr int SleepingBaud = 1200;

// The device's behaviour around the console texts. main() passes each read through lost(),
// collects lines, and gives each to handle(), which gets the reply, splits it into pages and sends
// the first in the manner of the scenario. Pages left over put the device at its pager, where
// main() calls pagerKey() for every byte until they are used up or dropped. The scenario may
// change between commands, so methods compare it afresh each time.
struct Simulator
{
    int master = -1;
    std::string scenario = "normal";
    DeviceConsole console;
    ConsoleFraming framing;
    std::mt19937 random;
    bool vanished = false;
    // The "wakes" console: asleep until this long after the first command.
    std::chrono::milliseconds wakeAfter{5000};
    // Set by the first command that meets the "wakes" scenario and kept from then on, so switching
    // to that scenario late starts the wait at that point.
    std::optional<std::chrono::steady_clock::time_point> firstCommand;
    // Pages of a listing still to come while the console waits at its pager.
    std::deque<std::string> pages;
    // The "sleeps" console: what arrived at 1200 baud, until the frame is in it.
    bool awake = false;
    // Holds raw bytes, since the frame may arrive spread over several reads.
    std::string heardAsleep;
    // The slave side, whose line speed the viewer sets.
    int line = -1;
    // Null without --record, which turns recordLine() into a no-op.
    FILE* record = nullptr;

    // The shifted seed keeps junk and piece sizes from running through the same random sequence as
    // the console's values, while one --seed still repeats both.
    Simulator(int units, unsigned seed) : console(units, seed), random(seed + 1) {}

    // `command` is the bare first word and matters only to "vanish"; pages sent from the pager
    // pass an empty one.
    void send(const std::string& reply, const std::string& command)
    {
        if (scenario == "garbage") {
            std::string junk;
            // Between 5 and 44 bytes.
            const int n = 5 + int(random() % 40);
            for (int i = 0; i < n; ++i) {
                char c = char(random() % 256);
                // No '$' may appear in the junk, or two in a row would look like the terminator.
                if (c == '$')
                    c = '\0';
                // Bytes 0, 7, 14 and so on are NUL, so the junk holds at least one.
                junk.push_back(i % 7 == 0 ? '\0' : c);
            }
            writeAll(master, junk.data(), junk.size());
            writeAll(master, reply.data(), reply.size());
        } else if (scenario == "slow") {
            // 115200 baud, 10 bits a byte: about 11.5 bytes per millisecond.
            for (size_t i = 0; i < reply.size() && !g_stop; i += 23) {
                // 23 bytes every 2 ms is 11.5 per millisecond: a reply of 2300 bytes takes 100
                // rounds, at least 200 ms. The last piece is cut to what is left.
                writeAll(master, reply.data() + i, std::min<size_t>(23, reply.size() - i));
                sleepMs(2);
            }
        } else if (scenario == "split") {
            // npos for a page that is not the last, as its text ends at the pager; the pieces are
            // then purely random.
            const size_t term = reply.find("$$");
            size_t i = 0;
            while (i < reply.size() && !g_stop) {
                size_t n = 1 + random() % 7;
                // With the "$$" at 10, a piece from 8 of length 5 would run over both; it is cut
                // to 3, covers 8 to 10, and ends on the first '$'. The next piece starts at 11,
                // past `term`, and is free again.
                if (term != std::string::npos && i <= term && i + n > term + 1)
                    n = term + 1 - i; // end this piece between the two '$'
                // Keeps the last piece inside the reply.
                n = std::min(n, reply.size() - i);
                writeAll(master, reply.data() + i, n);
                i += n;
                sleepMs(int(random() % 3));
            }
        } else if (scenario == "vanish" && command == "unit") {
            // Half the reply goes out, then a short pause gives the reader time to take it before
            // main() leaves its loop and closes the master.
            writeAll(master, reply.data(), reply.size() / 2);
            sleepMs(50);
            vanished = true;
        } else {
            writeAll(master, reply.data(), reply.size());
        }
    }

    bool asleep()
    {
        if (scenario != "wakes")
            return false;
        const auto now = std::chrono::steady_clock::now();
        // The wait starts with the first command, which is itself ignored unless --wake-after is
        // 0: then the elapsed time, 0, is not below the limit and it is answered at once.
        if (!firstCommand)
            firstCommand = now;
        return now - *firstCommand < wakeAfter;
    }

    void handle(const std::string& command)
    {
        // Leaves before the console is asked, so ignored commands move neither its counters nor
        // its random values.
        if (scenario == "silent" || asleep())
            return;
        // Counts on frame() giving at least one text, as the lines below take the first and step
        // past it.
        std::vector<std::string> framed =
            framing.frame(console.reply(command, scenario != "noterm"), console.pagesByItself(command));
        // A reply of three pages leaves two here, and atPager() then holds until they are gone.
        // For one page the queue is empty and the next byte starts a new command.
        pages.assign(framed.begin() + 1, framed.end());
        send(framed.front(), command.substr(0, command.find(' ')));
    }

    bool atPager() const { return !pages.empty(); }

    // Whether `bytes` are lost on the console: a sleeping one hears only the
    // frame at 1200 baud; an awake one listens at its own speed, never at
    // that one, and takes what comes at 1200 baud for noise.
    bool lost(const char* bytes, size_t size)
    {
        if (scenario != "sleeps" || awake) {
            if (lineBaud(line) != SleepingBaud)
                return false;
            // What is lost as noise still goes into the record, with the 1200 it came at.
            recordLine(std::string(bytes, size));
            return true;
        }
        if (lineBaud(line) != SleepingBaud) {
            // Switching the speed drops what was heard so far, so the whole frame has to arrive at
            // 1200 baud.
            heardAsleep.clear();
            return true;
        }
        heardAsleep.append(bytes, size);
        if (heardAsleep.find(WakeUpFrame) == std::string::npos) {
            // Bounds the memory while other bytes keep coming. The tail kept is as long as the
            // frame, so a frame that has begun to arrive is not cut.
            if (heardAsleep.size() > 4096)
                heardAsleep.erase(0, heardAsleep.size() - WakeUpFrame.size());
            return true;
        }
        // Nothing sets this back: the console stays awake for the rest of the run.
        awake = true;
        recordLine(WakeUpFrame.substr(0, WakeUpFrame.size() - 1));
        return true; // the rest of this read came with the frame
    }

    void recordLine(const std::string& text)
    {
        if (!record)
            return;
        // Only line ends at the tail are cut. A text of nothing else leaves npos, and the entry is
        // then the speed with an empty text.
        const size_t end = text.find_last_not_of("\r\n");
        std::fprintf(record, "%d %s\n", lineBaud(line), text.substr(0, end == std::string::npos ? 0 : end + 1).c_str());
        // Flushed per line, so that whoever watches the file sees a command as soon as it is
        // handled.
        std::fflush(record);
    }

    // A key while the listing waits: Enter brings the next page, any other
    // key ends the listing and is used up.
    void pagerKey(char key)
    {
        // Only CR counts as Enter. main() drops an LF right behind a CR, so CR LF turns one page
        // rather than turning one and ending the listing; a lone LF ends it like any other key.
        if (key == '\r') {
            // The page is copied out before it is popped, since front() refers into the queue.
            const std::string page = framing.wipe() + pages.front();
            pages.pop_front();
            send(page, "");
        } else {
            pages.clear();
            send(framing.endOfListing(), "");
        }
    }
};

} // namespace

// Reads the options, sets up the Simulator and its pseudo terminal, prints the slave path and then
// serves bytes until a signal or the "vanish" scenario ends the loop. It returns 2 for a bad
// option, 1 when a system call fails during the setup and 0 otherwise.
int main(int argc, char** argv)
{
    int units = 16;
    // Differs from run to run unless --seed replaces it.
    unsigned seed = unsigned(std::random_device{}());
    std::string scenario = "normal";
    double wakeAfterS = 5;
    ModuleTables::Firmware firmware = ModuleTables::Firmware::Described;
    ConsoleFraming framing;
    int cells = 0;
    std::vector<CellTables::Fault> cellFaults;
    std::string scenarioFile;
    std::string recordFile;
    std::optional<CurrentProfile> profile;
    double profileSpeed = 1;
    std::string barcode;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Steps `i` on to the value, so each option may call it just once. It ends the program
        // when the command line stops short.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "bms-simulator: %s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if (arg == "--link") {
            g_link = value();
        } else if (arg == "--units") {
            units = std::atoi(value().c_str());
            if (units < 1 || units > 99) {
                std::fprintf(stderr, "bms-simulator: --units takes 1 to 99\n");
                return 2;
            }
        } else if (arg == "--scenario") {
            scenario = value();
            if (std::none_of(std::begin(Scenarios), std::end(Scenarios),
                             [&](const auto& s) { return scenario == s[0]; })) {
                std::fprintf(stderr, "bms-simulator: unknown scenario '%s'\n\n", scenario.c_str());
                usage(stderr);
                return 2;
            }
        } else if (arg == "--firmware") {
            const std::string name = value();
            // Ends at the array's end for an unknown name, which is why that is tested before the
            // entry is used.
            const auto* found = std::find_if(std::begin(ModuleTables::Names), std::end(ModuleTables::Names),
                                             [&](const auto& f) { return name == f.name; });
            if (found == std::end(ModuleTables::Names)) {
                std::fprintf(stderr, "bms-simulator: unknown firmware '%s'\n\n", name.c_str());
                usage(stderr);
                return 2;
            }
            firmware = found->firmware;
        } else if (arg == "--barcode") {
            barcode = value();
        } else if (arg == "--seed") {
            seed = unsigned(std::strtoul(value().c_str(), nullptr, 10));
        } else if (arg == "--wake-after") {
            wakeAfterS = std::atof(value().c_str());
            // Written as a negated range so that NaN, which std::atof() can return, is refused
            // too.
            if (!(wakeAfterS >= 0 && wakeAfterS <= 3600)) {
                std::fprintf(stderr, "bms-simulator: --wake-after takes 0 to 3600 seconds\n");
                return 2;
            }
        } else if (arg == "--line-ends") {
            if (!framing.setLineEnds(value())) {
                // value() has moved `i` on, so argv[i] is the style name here and no longer the
                // option.
                std::fprintf(stderr, "bms-simulator: unknown line-end style '%s'\n\n", argv[i]);
                usage(stderr);
                return 2;
            }
        } else if (arg == "--scenario-file") {
            scenarioFile = value();
        } else if (arg == "--record") {
            recordFile = value();
        } else if (arg == "--debug-prompt") {
            framing.setDebugPrompt(true);
        } else if (arg == "--page") {
            // Negative numbers become 0, which sends listings whole. They must not get through, as
            // -1 inside ConsoleFraming means that the option was not given.
            framing.setPageLines(std::max(0, std::atoi(value().c_str())));
        } else if (arg == "--cells") {
            cells = std::atoi(value().c_str());
            // 0 is refused because setCells() takes it as the layout's own number, which is what
            // leaving the option out gives.
            if (cells < 1 || cells > CellTables::MaxCells) {
                std::fprintf(stderr, "bms-simulator: --cells takes 1 to %d\n", CellTables::MaxCells);
                return 2;
            }
        } else if (arg == "--current-profile") {
            const std::string text = value();
            // Creates the object that read() fills; given twice, the option starts again from an
            // empty profile.
            profile.emplace();
            const std::string problem = CurrentProfile::read(text, *profile);
            if (!problem.empty()) {
                std::fprintf(stderr, "bms-simulator: --current-profile: %s\n", problem.c_str());
                return 2;
            }
        } else if (arg == "--profile-speed") {
            profileSpeed = std::atof(value().c_str());
            // Negated for NaN as above. A speed of 0 would hold the profile at its first step for
            // good.
            if (!(profileSpeed > 0 && profileSpeed <= 10000)) {
                std::fprintf(stderr, "bms-simulator: --profile-speed takes more than 0, at most 10000\n");
                return 2;
            }
        } else if (arg == "--cell-fault") {
            const std::string text = value();
            CellTables::Fault fault;
            const std::string problem = CellTables::readFault(text, fault);
            if (!problem.empty()) {
                std::fprintf(stderr, "bms-simulator: --cell-fault '%s': %s\n", text.c_str(), problem.c_str());
                return 2;
            }
            // Faults add up in the order given, where most other options let the last one win.
            cellFaults.push_back(fault);
        } else {
            std::fprintf(stderr, "bms-simulator: unknown option '%s'\n\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }

    Simulator sim(units, seed);
    sim.scenario = scenario;
    // Rounded to milliseconds, so fractions count: 0.25 becomes 250.
    sim.wakeAfter = std::chrono::milliseconds(std::llround(wakeAfterS * 1000));
    sim.console.setFirmware(firmware);
    if (!barcode.empty())
        sim.console.setBarcode(barcode);
    sim.console.cells().setCells(cells);
    if (profile) {
        // The speed goes in before setProfile(), which stores a copy; setting it afterwards would
        // change only the local one. Waiting until the options are read lets the two come in
        // either order.
        profile->setSpeed(profileSpeed);
        sim.console.tables().setProfile(*profile);
    }
    for (const CellTables::Fault& fault : cellFaults)
        sim.console.cells().addFault(fault);
    sim.framing = framing;
    // O_NOCTTY keeps the new terminal from becoming the program's controlling one. Both grantpt()
    // and unlockpt() have to succeed before the slave side is opened below.
    sim.master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (sim.master < 0 || ::grantpt(sim.master) != 0 || ::unlockpt(sim.master) != 0) {
        std::perror("bms-simulator: pseudo terminal");
        return 1;
    }
    const std::string slavePath = ::ptsname(sim.master);
    // Holding the other end open keeps the line alive while the viewer
    // reconnects; raw mode so nothing is echoed or translated before it opens.
    const int keep = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
    // A failure to open it is not fatal: sim.line becomes -1 and lineBaud() reports 0.
    if (keep >= 0) {
        termios tio{};
        if (::tcgetattr(keep, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(keep, TCSANOW, &tio);
        }
    }
    ::fcntl(sim.master, F_SETFL, ::fcntl(sim.master, F_GETFL) | O_NONBLOCK);
    // The same descriptor lets the simulator read the speed the viewer sets, as both ends of a
    // pseudo terminal share its settings.
    sim.line = keep;
    if (!recordFile.empty()) {
        // Appends, so the records of several runs add up in one file.
        sim.record = std::fopen(recordFile.c_str(), "a");
        if (!sim.record) {
            std::perror("bms-simulator: --record");
            return 1;
        }
    }

    // symlink() does not replace an existing path, so a link left from an earlier run has to be
    // removed first.
    if (!g_link.empty()) {
        ::unlink(g_link.c_str());
        if (::symlink(slavePath.c_str(), g_link.c_str()) != 0) {
            std::perror("bms-simulator: --link");
            return 1;
        }
    }
    // With these handlers the signals end the loop instead of the program, so the link is still
    // removed at the end.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    std::printf("%s\n", slavePath.c_str());
    // Output to a pipe is buffered in blocks; without the flush a program waiting for the path
    // would not get it while the simulator runs.
    std::fflush(stdout);

    std::string line;
    // Kept outside the loop because a CR may end one read and its LF begin the next.
    bool lastWasCR = false;
    unsigned long streamCounter = 0;
    while (!g_stop && !sim.vanished) {
        if (scenario == "stream") {
            char text[128];
            const int n =
                std::snprintf(text, sizeof text,
                              "stream %08lu Volt 49871 Curr -1200 Tempr 23000 Coulomb 87%% state Normal\r\n",
                              streamCounter++);
            // Waits at most 20 ms for room, so a reader that has stopped holds up neither input
            // nor a stop. The counter has already moved on by then, so a line not sent shows as a
            // gap in the numbers.
            pollfd out{sim.master, POLLOUT, 0};
            if (::poll(&out, 1, 20) > 0 && (out.revents & POLLOUT))
                writeAll(sim.master, text, size_t(n));
        }
        pollfd in{sim.master, POLLIN, 0};
        // The stream only glances at the input so as not to slow its output. Otherwise the wait is
        // bounded to 200 ms, after which the loop looks at g_stop again.
        const int ready = ::poll(&in, 1, scenario == "stream" ? 0 : 200);
        // A signal makes poll() return -1, which leads back to the loop condition as well.
        if (ready <= 0 || !(in.revents & POLLIN))
            continue;
        char buffer[512];
        const ssize_t n = ::read(sim.master, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        // A partly typed line is dropped with the lost bytes, so it cannot be joined to what
        // arrives later.
        if (sim.lost(buffer, size_t(n))) {
            line.clear();
            continue;
        }
        for (ssize_t i = 0; i < n && !sim.vanished; ++i) {
            const char c = buffer[i];
            // CR, LF and CR LF each end a line once. Without this test CR LF would run the command
            // and then an empty one.
            if (c == '\n' && lastWasCR) {
                lastWasCR = false;
                continue;
            }
            lastWasCR = c == '\r';
            // Tested per byte and before lines are collected, so bytes behind a paging command in
            // the same read are keys: in "bat\rinfo\r" the "i" ends the listing and "nfo" is taken
            // as the next command.
            if (sim.atPager()) {
                sim.pagerKey(c);
                continue;
            }
            if (c == '\r' || c == '\n') {
                // Looked up before the command is handled, so a change in the file applies to this
                // very command.
                if (!scenarioFile.empty()) {
                    const std::string chosen = scenarioIn(scenarioFile);
                    if (!chosen.empty())
                        sim.scenario = chosen;
                }
                // Recorded before handling, so commands that a silent or sleeping console ignores
                // are in the record too. Empty lines take the same path.
                sim.recordLine(line);
                sim.handle(line);
                line.clear();
            } else if (line.size() < 4096) {
                // Characters beyond 4096 are dropped until the line ends, and the shortened line
                // is then handled as usual.
                line.push_back(c);
            }
        }
    }
    ::close(sim.master);
    if (sim.record)
        std::fclose(sim.record);
    if (keep >= 0)
        ::close(keep);
    // Removed last, so no link is left pointing at a terminal that is gone.
    if (!g_link.empty())
        ::unlink(g_link.c_str());
    return 0;
}
