// Start-up benchmark: time from starting a process to its window being shown, for the
// program's window and for a bare Qt window, alternating, in fresh processes.
// Usage: bench_app_startup <app child> <bare child> [rounds]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from spawning AProgram to the clock value it prints once its window is shown.
double StartToShownMs(const std::string& AProgram)
{
    int Pipe[2];
    if (pipe(Pipe) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    char* Argv[] = { const_cast<char*>(AProgram.c_str()), nullptr };

    const auto Start = Clock::now();
    pid_t Pid = 0;
    const int Spawned = posix_spawn(&Pid, AProgram.c_str(), &Actions, nullptr, Argv, environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    if (Spawned != 0)
        throw std::runtime_error("cannot start " + AProgram);

    std::string Output;
    char Buffer[64];
    for (ssize_t N; (N = read(Pipe[0], Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(N));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Pid, &Status, 0);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0 || Output.empty())
        throw std::runtime_error(AProgram + " did not report its window");

    const Clock::time_point Shown { std::chrono::nanoseconds(std::stoll(Output)) };
    return std::chrono::duration<double, std::milli>(Shown - Start).count();
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const std::size_t N = AValues.size();
    return N % 2 ? AValues[N / 2] : (AValues[N / 2 - 1] + AValues[N / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <app child> <bare child> [rounds]\n", argv[0]);
        return 2;
    }
    const int Rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 30;
    try {
        // One unmeasured start each, so both find the same warm file cache.
        StartToShownMs(argv[1]);
        StartToShownMs(argv[2]);
        std::vector<double> App, Bare;
        for (int I = 0; I < Rounds; ++I) {
            App.push_back(StartToShownMs(argv[1]));
            Bare.push_back(StartToShownMs(argv[2]));
        }
        const double AppMedian = Median(App), BareMedian = Median(Bare);
        const double Ratio = AppMedian / BareMedian;
        std::printf("start to window shown, %d rounds (median / min in ms)\n", Rounds);
        std::printf("  zemro eEB window: %8.1f / %8.1f\n", AppMedian,
            *std::min_element(App.begin(), App.end()));
        std::printf("  bare Qt window:   %8.1f / %8.1f\n", BareMedian,
            *std::min_element(Bare.begin(), Bare.end()));
        std::printf("  ratio of medians: %.2f (target at most 1.50: %s)\n", Ratio,
            Ratio <= 1.5 ? "met" : "MISSED");
        return Ratio <= 1.5 ? 0 : 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "%s\n", E.what());
        return 2;
    }
}
