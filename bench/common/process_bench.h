// Whole processes timed side by side: A and B run in turn, each a fresh process, and each
// pair gives a ratio, so a drift in the machine's speed hits both sides alike.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct TRun {
    double WallSeconds;
    double CpuSeconds; // user + system
    long PeakKiB;
};

inline double Seconds(const timeval& ATime)
{
    return static_cast<double>(ATime.tv_sec) + static_cast<double>(ATime.tv_usec) / 1e6;
}

// Runs AArgs (AArgs[0] a full path) with stdout and stderr sent to /dev/null; exits on failure.
inline TRun RunProcess(const std::vector<std::string>& AArgs)
{
    std::vector<char*> Argv;
    for (const auto& Arg : AArgs)
        Argv.push_back(const_cast<char*>(Arg.c_str()));
    Argv.push_back(nullptr);
    std::fflush(nullptr); // the child must not print what is still buffered here
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Pid = fork();
    if (Pid == 0) {
        const int Null = open("/dev/null", O_WRONLY);
        if (Null < 0 || dup2(Null, STDOUT_FILENO) < 0 || dup2(Null, STDERR_FILENO) < 0)
            _exit(126);
        execv(Argv[0], Argv.data());
        _exit(127);
    }
    int Status = 0;
    rusage Usage {};
    wait4(Pid, &Status, 0, &Usage);
    const auto End = std::chrono::steady_clock::now();
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", AArgs[0].c_str(), Status);
        std::exit(1);
    }
    return { std::chrono::duration<double>(End - Start).count(),
        Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime), Usage.ru_maxrss };
}

inline double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    const std::size_t N = AValues.size();
    return N % 2 ? AValues[N / 2] : (AValues[N / 2 - 1] + AValues[N / 2]) / 2;
}

struct TComparison {
    double MedianWallA, MedianWallB, MedianCpuA, MedianCpuB;
    double PeakKiBA, PeakKiBB;
    double WallRatio, CpuRatio, PeakRatio; // medians of the pairwise ratios A/B
};

// One warm-up of each, then ARuns pairs A B A B ...
inline TComparison Compare(
    const std::vector<std::string>& AA, const std::vector<std::string>& AB, int ARuns)
{
    RunProcess(AA);
    RunProcess(AB);
    std::vector<double> WallA, WallB, CpuA, CpuB, PeakA, PeakB, WallRatio, CpuRatio, PeakRatio;
    for (int I = 0; I < ARuns; ++I) {
        const TRun A = RunProcess(AA);
        const TRun B = RunProcess(AB);
        WallA.push_back(A.WallSeconds);
        WallB.push_back(B.WallSeconds);
        CpuA.push_back(A.CpuSeconds);
        CpuB.push_back(B.CpuSeconds);
        PeakA.push_back(static_cast<double>(A.PeakKiB));
        PeakB.push_back(static_cast<double>(B.PeakKiB));
        WallRatio.push_back(A.WallSeconds / B.WallSeconds);
        CpuRatio.push_back(A.CpuSeconds / std::max(B.CpuSeconds, 1e-6));
        PeakRatio.push_back(static_cast<double>(A.PeakKiB) / static_cast<double>(B.PeakKiB));
    }
    return { Median(WallA), Median(WallB), Median(CpuA), Median(CpuB), Median(PeakA), Median(PeakB),
        Median(WallRatio), Median(CpuRatio), Median(PeakRatio) };
}

inline void Print(const char* ANameA, const char* ANameB, const TComparison& AResult)
{
    std::printf("%-34s wall %8.1f ms  cpu %8.1f ms  peak %9.0f KiB\n", ANameA,
        AResult.MedianWallA * 1e3, AResult.MedianCpuA * 1e3, AResult.PeakKiBA);
    std::printf("%-34s wall %8.1f ms  cpu %8.1f ms  peak %9.0f KiB\n", ANameB,
        AResult.MedianWallB * 1e3, AResult.MedianCpuB * 1e3, AResult.PeakKiBB);
    std::printf("%-34s wall %8.2f x   cpu %8.2f x   peak %9.2f x\n", "ratio A/B (median of pairs)",
        AResult.WallRatio, AResult.CpuRatio, AResult.PeakRatio);
}

} // namespace bench
