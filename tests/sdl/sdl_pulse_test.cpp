// The SDL audio backend playing into a PulseAudio server of the test's own (a null
// sink): the output latency is learnt from the server, for this process's stream only.
#include "bass.h"
#include "pulse_latency.h"
#include "test_support.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr uint64_t kMillisecond = 1000000; // nanoseconds

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts argv with the environment given (the test's own when empty), reading input
// from inputPath and writing nothing; 0 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const char* inputPath = "/dev/null")
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                                    environment.empty() ? environ : env.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? 0 : pid;
}

void End(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

bool Succeeds(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Each sink input's buffer plus sink latency (µs) as pactl reads it, by process id.
std::vector<std::pair<long, double>> PactlLatencies()
{
    std::string text;
    if (FILE* pipe = popen("pactl -f json list sink-inputs 2>/dev/null", "r")) {
        char chunk[4096];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            text.append(chunk, got);
        pclose(pipe);
    }
    std::vector<std::pair<long, double>> latencies;
    const nlohmann::json inputs = nlohmann::json::parse(text, nullptr, false);
    if (!inputs.is_array())
        return latencies;
    for (const nlohmann::json& input : inputs) {
        const nlohmann::json& properties = input.value("properties", nlohmann::json::object());
        const std::string pid = properties.value("application.process.id", "");
        if (pid.empty())
            continue;
        latencies.emplace_back(std::stol(pid), input.value("buffer_latency_usec", 0.0) +
                                                   input.value("sink_latency_usec", 0.0));
    }
    return latencies;
}

void Restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

std::optional<std::string> Saved(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

class SdlPulse : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* program : {"pulseaudio", "pactl", "pacat"}) {
            if (!OnPath(program))
                GTEST_SKIP() << "skipped: needs pulseaudio, pactl and pacat (pulseaudio, pulseaudio-utils)";
        }
        folder_ = MakeTempFolder("sdl-pulse");
        ASSERT_FALSE(folder_.empty());
        ASSERT_EQ(mkdir((folder_ + "/run").c_str(), 0700), 0);
        const std::string socket = folder_ + "/native";
        ASSERT_TRUE(WriteTextFile(folder_ + "/pulse.pa",
                                  "load-module module-null-sink sink_name=vorlak_null rate=44100 channels=2\n"
                                  "set-default-sink vorlak_null\n"
                                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                                      socket + "\n"));
        savedServer_ = Saved("PULSE_SERVER");
        savedDriver_ = Saved("SDL_AUDIODRIVER");
        // A server of our own: its socket in the scratch folder, its files there too.
        server_ = Spawn({"pulseaudio", "-n", "-F", folder_ + "/pulse.pa", "--exit-idle-time=-1",
                         "--daemonize=no", "--disallow-exit", "--use-pid-file=no"},
                        {"HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_ + "/run",
                         "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")});
        ASSERT_NE(server_, 0);
        setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        for (int tries = 0; tries < 100 && !Succeeds("pactl info"); ++tries)
            SDL_Delay(100);
        ASSERT_TRUE(Succeeds("pactl info")) << "the test's PulseAudio server did not start";
    }

    void TearDown() override
    {
        BASS_Free();
        End(decoy_);
        End(server_);
        Restore("PULSE_SERVER", savedServer_);
        Restore("SDL_AUDIODRIVER", savedDriver_);
        if (!folder_.empty())
            RemoveFolder(folder_);
    }

    std::string folder_;
    pid_t server_ = 0;
    pid_t decoy_ = 0;
    std::optional<std::string> savedServer_;
    std::optional<std::string> savedDriver_;
};

TEST_F(SdlPulse, LearnsTheLatencyOfItsOwnStreamFromTheServer)
{
    TestMp3Options options;
    options.seconds = 8.0;
    const std::string music = folder_ + "/music.mp3";
    ASSERT_TRUE(WriteTestMp3(music, options));
    ASSERT_TRUE(BASS_Init(-1, 44100, 16, NULL));
    ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "pulseaudio");
    const HSTREAM stream = BASS_StreamCreateFile(0, music.c_str(), 0, 0, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_Start());
    // The device is open but nothing plays: its callback has not run, so there is no
    // figure, however often the server was asked.
    SDL_Delay(300);
    EXPECT_EQ(PulseLatencyNanoseconds(), 0u);

    ASSERT_TRUE(BASS_StreamPlay(stream, 0, 0));
    // Another process's stream with a far longer buffer, on the same sink.
    decoy_ = Spawn({"pacat", "--latency-msec=400", "--rate=44100", "--channels=2"}, {}, "/dev/zero");
    ASSERT_NE(decoy_, 0);
    for (int waited = 0; waited < 300 && PulseLatencyNanoseconds() == 0; ++waited)
        SDL_Delay(10);
    ASSERT_NE(PulseLatencyNanoseconds(), 0u) << "no latency learnt within 3 s of playing";
    SDL_Delay(1500); // the decoy's buffer fills; the figure is a median of the latest readings
    const uint64_t learnt = PulseLatencyNanoseconds();

    // The figure is the server's report plus the callback's own buffer (1024 frames); pactl
    // reads the same report.
    std::vector<double> ours;
    std::vector<double> decoys;
    for (int read = 0; read < 5; ++read) {
        for (const auto& [pid, micros] : PactlLatencies())
            (pid == getpid() ? ours : decoys).push_back(micros);
        SDL_Delay(37);
    }
    ASSERT_EQ(ours.size(), 5u) << "one stream of this process each time";
    ASSERT_FALSE(decoys.empty());
    const double buffer = 1024.0 / 44100.0 * 1e9;
    const double lowest = *std::min_element(ours.begin(), ours.end()) * 1000.0 + buffer;
    const double highest = *std::max_element(ours.begin(), ours.end()) * 1000.0 + buffer;
    const double slack = 10.0 * kMillisecond; // the report moves a little from one reading to the next
    std::printf("learnt %.1f ms; pactl's report plus a buffer %.1f-%.1f ms for this process, %.1f ms and more for "
                "the other\n",
                static_cast<double>(learnt) / 1e6, lowest / 1e6, highest / 1e6,
                (*std::min_element(decoys.begin(), decoys.end()) * 1000.0 + buffer) / 1e6);
    EXPECT_GE(static_cast<double>(learnt), lowest - slack) << "pactl: " << lowest << "-" << highest << " ns";
    EXPECT_LE(static_cast<double>(learnt), highest + slack) << "pactl: " << lowest << "-" << highest << " ns";
    // The decoy stands apart: a figure taken from its stream would fail the bounds above.
    EXPECT_GT(*std::min_element(decoys.begin(), decoys.end()) * 1000.0 + buffer, highest + 10 * slack);

    // With the device closed the figure is gone.
    BASS_Free();
    EXPECT_EQ(PulseLatencyNanoseconds(), 0u);
}

} // namespace
