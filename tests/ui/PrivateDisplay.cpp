#include "PrivateDisplay.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace uitest
{

namespace
{
    constexpr const char* kScratchPrefix = "frayloom-window-test-";
    void removeWhenTerminated (const juce::File& folder);

    juce::String findProgram (const juce::String& program)
    {
        for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
            if (auto file = juce::File (dir).getChildFile (program); file.existsAsFile())
                return file.getFullPathName();
        return {};
    }

    std::vector<char*> nullTerminated (std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        for (auto& s : strings)
            pointers.push_back (s.data());
        pointers.push_back (nullptr);
        return pointers;
    }

    // Starts a program with `display` as its DISPLAY and `extraEnv` ("NAME=value") added; `keepFd`
    // stays open in it, and its output goes to `outFd` (else nowhere). It is sent SIGTERM when the
    // thread that started it ends, so a test that dies leaves nothing running.
    pid_t spawn (const juce::String& path, const juce::StringArray& args, const juce::String& display,
                 const juce::StringArray& extraEnv = {}, int keepFd = -1, int outFd = -1)
    {
        std::vector<std::string> argStrings { path.toStdString() };
        for (const auto& a : args)
            argStrings.push_back (a.toStdString());

        // DISPLAY and the added names replace the inherited ones.
        juce::StringArray replaced { "DISPLAY=" };
        for (const auto& e : extraEnv)
            replaced.add (e.upToFirstOccurrenceOf ("=", true, false));
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::none_of (replaced.begin(), replaced.end(), [e] (const auto& r) { return juce::String (*e).startsWith (r); }))
                envStrings.emplace_back (*e);
        if (display.isNotEmpty())
            envStrings.push_back ("DISPLAY=" + display.toStdString());
        for (const auto& e : extraEnv)
            envStrings.push_back (e.toStdString());

        // Built before the fork: the new process only calls what is safe after one.
        auto argv = nullTerminated (argStrings);
        auto envp = nullTerminated (envStrings);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit (127);
            // Quiet unless asked: the programs' own notes would fill the test's log.
            const int null = open ("/dev/null", O_RDWR);
            dup2 (null, 0);
            dup2 (outFd >= 0 ? outFd : null, 1);
            dup2 (outFd >= 0 ? outFd : null, 2);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keepFd)
                    close (fd);
            execve (argv[0], argv.data(), envp.data());
            _exit (127);
        }
        return pid;
    }

    void stop (pid_t& pid)
    {
        if (pid <= 0)
            return;
        kill (pid, SIGTERM);
        for (int i = 0; i < 200; ++i)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = -1;
                return;
            }
            usleep (10000);
        }
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }
}

PrivateDisplay::PrivateDisplay (const juce::String& windowManager, int width, int height)
{
    if (startServer ("Xvfb", { "-screen", "0", juce::String (width) + "x" + juce::String (height) + "x24", "-nolisten", "tcp" }))
        startManager (windowManager);
}

PrivateDisplay::PrivateDisplay (const juce::String& windowManager, TwoMonitors monitors)
{
    if (geteuid() != 0)
    {
        problem = "Xorg runs as root only";
        return;
    }
    if (! juce::File ("/usr/lib/xorg/modules/drivers/dummy_drv.so").existsAsFile())
    {
        problem = "Xorg's dummy driver is not installed (scripts/setup installs xserver-xorg-video-dummy)";
        return;
    }
    // The set-up lies beside the editor's reference pictures. Xorg keeps a log of its own, which it
    // would otherwise write among the system's.
    const auto config = juce::File (FRAYLOOM_UI_REFERENCE_DIR).getSiblingFile ("PrivateDisplayTwoMonitors.conf");
    serverLog = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("frayloom-xorg", ".log", false);
    if (startServer ("Xorg", { "-config", config.getFullPathName(), "-layout", monitors == TwoMonitors::laptopLeft ? "LaptopLeft" : "LaptopRight",
                               "-logfile", serverLog.getFullPathName(), "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts" }))
        startManager (windowManager);
}

bool PrivateDisplay::startServer (const juce::String& program, const juce::StringArray& args)
{
    const auto path = findProgram (program);
    if (path.isEmpty())
    {
        problem = program + " is not installed (scripts/setup installs it)";
        return false;
    }

    // A display number of its own, far from the first ones: a server that takes the first free
    // number takes :0 on a machine without a desktop, where any program that finds no DISPLAY (JUCE,
    // inside a host, falls back to :0) would talk to it, and die when it goes. Chosen at random, so
    // that test processes starting servers at once (two helpers' runs among them) rarely pick the
    // same; one that finds its number taken tries another.
    juce::Random random (juce::Time::getHighResolutionTicks() ^ ((juce::int64) getpid() << 32));
    problem = "no free display number among those tried";
    for (int attempt = 0; attempt < kServerAttempts; ++attempt)
    {
        const int number = kFirstDisplay + random.nextInt (kDisplays);
        if (juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
            continue;
        juce::StringArray withNumber { ":" + juce::String (number) };
        withNumber.addArray (args);
        if (tryServer (path, program, withNumber))
            return true;
    }
    return false;
}

bool PrivateDisplay::tryServer (const juce::String& path, const juce::String& program, const juce::StringArray& args)
{
    problem = {};
    // The server writes its number once it accepts connections. What it says goes to a file that
    // lives in memory only, read should it not start.
    int fds[2];
    if (pipe (fds) != 0)
    {
        problem = "no pipe";
        return false;
    }
    const int log = memfd_create ("server-output", 0);
    juce::StringArray withFd { "-displayfd", juce::String (fds[1]) };
    withFd.addArray (args);
    server = spawn (path, withFd, {}, {}, fds[1], log);
    close (fds[1]);
    juce::String number;
    pollfd pfd { fds[0], POLLIN, 0 };
    for (char c = 0; poll (&pfd, 1, 20000) > 0 && read (fds[0], &c, 1) == 1 && c != '\n';)
        number << juce::String::charToString (c);
    close (fds[0]);
    if (! number.containsOnly ("0123456789") || number.isEmpty())
    {
        // One that closed the pipe is on its way out.
        problem = program + " did not start";
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 200 && ! (ended = waitpid (server, &status, WNOHANG) == server); ++i)
            usleep (10000);
        if (ended)
        {
            problem << (WIFEXITED (status) ? " (exit code " + juce::String (WEXITSTATUS (status))
                                           : " (signal " + juce::String (WTERMSIG (status))) << ")";
            server = -1;
        }
        else
        {
            problem << " within 20 s";
        }
        if (log >= 0)
        {
            juce::MemoryOutputStream said;
            char buffer[4096];
            for (off_t at = 0;;)
            {
                const auto n = pread (log, buffer, sizeof (buffer), at);
                if (n <= 0)
                    break;
                said.write (buffer, (size_t) n);
                at += n;
            }
            problem << ", it said: " << (said.getDataSize() > 0 ? said.toString().trim() : juce::String ("nothing"));
        }
        stop (server);
    }
    if (log >= 0)
        close (log);
    if (server < 0)
        return false;
    name = ":" + number;
    return true;
}

void PrivateDisplay::startManager (const juce::String& windowManager)
{
    if (windowManager.isNotEmpty())
    {
        const auto path = findProgram (windowManager);
        if (path.isEmpty())
            problem = windowManager + " is not installed (scripts/setup installs it)";
        else
            manager = spawn (path, {}, name);
    }
}

PrivateDisplay::~PrivateDisplay()
{
    stop (manager);
    stop (server);
    if (serverLog != juce::File())
    {
        serverLog.deleteFile();
        serverLog.withFileExtension (".log.old").deleteFile();
    }
}

PrivateDisplay::Run PrivateDisplay::runTest (const juce::String& fullTestName, const char* marker, int timeoutSeconds) const
{
    Run run;
    int fds[2];
    if (name.isEmpty() || pipe (fds) != 0)
        return run;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile (kScratchPrefix + juce::String ((int) getpid()), {}, false);
    scratch.createDirectory();
    removeWhenTerminated (scratch);
    pid_t pid = spawn (self, { "--gtest_filter=" + fullTestName, "--gtest_color=no" }, name,
                       { juce::String (marker) + "=1", "TMPDIR=" + scratch.getFullPathName() }, -1, fds[1]);
    close (fds[1]);

    juce::MemoryOutputStream output;
    bool timedOut = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutSeconds * 1000;
    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        pollfd pfd { fds[0], POLLIN, 0 };
        const int ready = now < end ? poll (&pfd, 1, (int) (end - now)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
        {
            timedOut = true;
            output << "\n(stopped after " << timeoutSeconds << " s)";
            break;
        }
        char buffer[4096];
        const auto n = read (fds[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.write (buffer, (size_t) n);
    }
    close (fds[0]);

    if (timedOut)
        stop (pid);
    else if (int status = 0; waitpid (pid, &status, 0) == pid)
    {
        if (WIFEXITED (status))
            run.exitCode = WEXITSTATUS (status);
        else if (WIFSIGNALED (status))
            output << "\n(ended by signal " << WTERMSIG (status) << ")";
    }
    removeWhenTerminated ({});
    scratch.deleteRecursively();
    run.output = output.toString();
    return run;
}

namespace
{
    constexpr const char* kRerunMarker = "FRAYLOOM_PRIVATE_DISPLAY_RUN";
    int termPipe[2] { -1, -1 };
    std::mutex termLock;
    juce::File removeOnTerm;

    void onTerm (int)
    {
        const char c = 1;
        [[maybe_unused]] const auto n = write (termPipe[1], &c, 1);
    }

    // A SIGTERM (the test run stopped, or the test process that started this one gone) removes the
    // folder first: the test copy's temporary folder holds whatever its tests made (their preset
    // folders), and the test process makes it for the copy. Only a thread of its own may do that; the
    // signal handler just wakes it.
    void removeWhenTerminated (const juce::File& folder)
    {
        static std::once_flag once;
        std::call_once (once, []
        {
            if (pipe (termPipe) != 0)
                return;
            std::thread ([]
            {
                char c = 0;
                while (read (termPipe[0], &c, 1) < 0 && errno == EINTR)
                {
                }
                {
                    const std::lock_guard<std::mutex> lock (termLock);
                    if (removeOnTerm != juce::File())
                        removeOnTerm.deleteRecursively();
                }
                _exit (128 + SIGTERM);
            }).detach();
            struct sigaction action {};
            action.sa_handler = onTerm;
            sigemptyset (&action.sa_mask);
            sigaction (SIGTERM, &action, nullptr);
        });
        const std::lock_guard<std::mutex> lock (termLock);
        removeOnTerm = folder;
    }
}

bool onPrivateDisplay()
{
    if (juce::SystemStats::getEnvironmentVariable (kRerunMarker, {}).isEmpty())
        return false;
    static std::once_flag once;
    std::call_once (once, []
    {
        if (const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory); tmp.getFileName().startsWith (kScratchPrefix))
            removeWhenTerminated (tmp);
    });
    return true;
}

namespace
{
    pid_t startedManager = -1;
}

bool startWindowManager (const juce::String& windowManager)
{
    const auto path = findProgram (windowManager);
    startedManager = path.isNotEmpty() ? spawn (path, {}, juce::SystemStats::getEnvironmentVariable ("DISPLAY", {})) : -1;
    return startedManager > 0;
}

void crashWindowManager()
{
    if (startedManager > 0)
    {
        kill (startedManager, SIGKILL);
        waitpid (startedManager, nullptr, 0);
        startedManager = -1;
    }
}

bool runXrandr (const juce::StringArray& arguments)
{
    juce::StringArray command { findProgram ("xrandr") };
    if (command[0].isEmpty())
        return false;
    command.addArray (arguments);
    juce::ChildProcess xrandr;
    return xrandr.start (command) && xrandr.waitForProcessToFinish (20000) && xrandr.getExitCode() == 0;
}

namespace
{
    void runOn (const PrivateDisplay& display)
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        ASSERT_TRUE (display.problem.isEmpty()) << display.problem;
        const auto run = display.runTest (juce::String (info->test_suite_name()) + "." + info->name(), kRerunMarker);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("[  PASSED  ] 1 test")) << run.output;
    }
}

void runOnPrivateDisplay (const juce::String& windowManager, int width, int height)
{
    runOn (PrivateDisplay (windowManager, width, height));
}

void runOnTwoMonitors (TwoMonitors monitors, const juce::String& windowManager)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "two monitors need Xorg with its dummy driver, which runs as root only (as CI does)";
    runOn (PrivateDisplay (windowManager, monitors));
}

} // namespace uitest
