// vorlak-render --jobs: how the frames are shared out, what a worker's notes and spool
// carry, and the program with several workers against one: the same bytes, a stop that
// finishes what was captured in order, and a worker killed from outside named.
#include "render_jobs.h"
#include "render_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace {

constexpr uint64_t kOpen = std::numeric_limits<uint64_t>::max();

struct SegmentCase {
    std::vector<uint64_t> needed;
    int count; // segments asked for
    // Per segment: first frame, end frame, first and last needed frame.
    std::vector<std::vector<uint64_t>> expected;
};

class PlanSegmentsTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(PlanSegmentsTest, SharesTheNeededFramesEquallyBackToBackFromTheFirstNote)
{
    const std::vector<JobSegment> segments = PlanSegments(GetParam().needed, GetParam().count);
    ASSERT_EQ(segments.size(), GetParam().expected.size());
    for (size_t i = 0; i < segments.size(); ++i) {
        SCOPED_TRACE("segment " + std::to_string(i + 1));
        EXPECT_EQ(segments[i].number, static_cast<int>(i + 1));
        const std::vector<uint64_t> got = {segments[i].firstFrame, segments[i].endFrame, segments[i].firstNeeded,
                                           segments[i].lastNeeded};
        EXPECT_EQ(got, GetParam().expected[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanSegmentsTest,
    ::testing::Values(
        // An interval of ten frames in four: 3, 3, 2, 2.
        SegmentCase{{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}, 4,
                    {{0, 103, 100, 102}, {103, 106, 103, 105}, {106, 108, 106, 107}, {108, kOpen, 108, 109}}},
        // More jobs than frames: one segment per frame.
        SegmentCase{{5, 9}, 8, {{0, 9, 5, 5}, {9, kOpen, 9, 9}}},
        // Storyboard moments far apart: each worker runs up to its own.
        SegmentCase{{40, 800, 2400}, 2, {{0, 2400, 40, 800}, {2400, kOpen, 2400, 2400}}},
        SegmentCase{{7}, 15, {{0, kOpen, 7, 7}}}));

// The whole show at 60 fps in 15 jobs, and a short interval in more jobs than it has
// frames for rounds: segments dealt out in turn, each needed frame drawn by exactly one
// worker, and every frame from the first note on owned by exactly one.
TEST(PlanSharesTest, DealsConsecutiveSegmentsOutInTurn)
{
    struct Case {
        uint64_t first, count;
        int jobs;
        size_t workers, segmentsOfFirst;
    };
    for (const Case& c : {Case{0, 15310, 15, 15, kJobRounds}, Case{2340, 20, 4, 4, 5}, Case{100, 3, 8, 3, 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + " frames in " + std::to_string(c.jobs) + " jobs");
        std::vector<uint64_t> needed;
        for (uint64_t frame = c.first; frame < c.first + c.count; ++frame)
            needed.push_back(frame);
        const std::vector<JobShare> shares = PlanShares(needed, c.jobs);
        ASSERT_EQ(shares.size(), c.workers);
        EXPECT_EQ(shares[0].segments.size(), c.segmentsOfFirst);
        std::vector<JobSegment> dealt;
        for (size_t w = 0; w < shares.size(); ++w) {
            EXPECT_EQ(shares[w].number, static_cast<int>(w + 1));
            for (size_t k = 0; k < shares[w].segments.size(); ++k) {
                // Segment k of worker w is segment w + k x workers of the whole cut.
                EXPECT_EQ(shares[w].segments[k].number, static_cast<int>(w + k * shares.size() + 1));
                dealt.push_back(shares[w].segments[k]);
            }
        }
        std::sort(dealt.begin(), dealt.end(), [](const JobSegment& a, const JobSegment& b) { return a.number < b.number; });
        EXPECT_EQ(dealt.front().firstFrame, 0u);
        EXPECT_EQ(dealt.back().endFrame, kOpen);
        uint64_t shortest = kOpen, longest = 0;
        for (size_t k = 0; k < dealt.size(); ++k) {
            if (k > 0) {
                EXPECT_EQ(dealt[k].firstFrame, dealt[k - 1].endFrame);
            }
            const uint64_t length = dealt[k].lastNeeded - dealt[k].firstNeeded + 1;
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
        }
        EXPECT_LE(longest - shortest, 1u);
        for (uint64_t frame : {uint64_t{0}, c.first, c.first + c.count / 2, c.first + c.count - 1, c.first + c.count + 9}) {
            int owners = 0;
            for (const JobShare& share : shares)
                owners += ShareOwns(share, frame) ? 1 : 0;
            EXPECT_EQ(owners, 1) << "frame " << frame;
        }
    }
}

TEST(WorkerNotesTest, ArriveWholeHoweverThePipeCutsThem)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::vector<WorkerNote> sent = {
        {NoteKind::Scene, 0, 3, 0, 0, ""},
        {NoteKind::Frame, 0, 2400, 123456789012ull, 4096, ""},
        {NoteKind::Failed, 0, 7, 0, 0, "cannot write /out/frame-000007.png"},
        {NoteKind::Done, 4, 15300, 15, 1, ""}};
    std::string stream;
    {
        int pair[2];
        ASSERT_EQ(pipe(pair), 0);
        for (const WorkerNote& note : sent)
            ASSERT_TRUE(SendNote(pair[1], note));
        close(pair[1]);
        char buffer[4096];
        for (ssize_t count; (count = read(pair[0], buffer, sizeof buffer)) > 0;)
            stream.append(buffer, static_cast<size_t>(count));
        close(pair[0]);
    }
    // Fed to the reader a few bytes at a time, splitting headers and texts.
    NoteReader reader;
    std::vector<WorkerNote> received;
    for (size_t at = 0; at < stream.size(); at += 7) {
        const std::string piece = stream.substr(at, 7);
        ASSERT_EQ(write(fds[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
        ASSERT_TRUE(ReadNotes(fds[0], &reader, &received));
    }
    close(fds[1]);
    EXPECT_FALSE(ReadNotes(fds[0], &reader, &received)); // the worker has gone
    close(fds[0]);
    ASSERT_EQ(received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(received[i].kind, sent[i].kind);
        EXPECT_EQ(received[i].index, sent[i].index);
        EXPECT_EQ(received[i].frame, sent[i].frame);
        EXPECT_EQ(received[i].offset, sent[i].offset);
        EXPECT_EQ(received[i].bytes, sent[i].bytes);
        EXPECT_EQ(received[i].text, sent[i].text);
    }
}

TEST(FrameSpoolTest, GivesBackEachFrameExactlyAndRefusesWhatIsNotThere)
{
    const std::string folder = MakeTempFolder("frame-spool");
    ASSERT_FALSE(folder.empty());
    FrameSpool spool;
    ASSERT_TRUE(OpenFrameSpool(&spool, folder + "/frames.zst"));
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::pair<uint64_t, uint64_t>> places;
    uint32_t state = 7;
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> frame(64 * 48 * 3, static_cast<uint8_t>(f * 80));
        for (size_t i = 0; i < frame.size(); i += 97 + f) {
            state = state * 1664525u + 1013904223u;
            frame[i] = static_cast<uint8_t>(state >> 24);
        }
        uint64_t offset = 0, bytes = 0;
        ASSERT_TRUE(SpoolFrame(&spool, frame.data(), frame.size(), &offset, &bytes));
        EXPECT_LT(bytes, frame.size());
        frames.push_back(frame);
        places.push_back({offset, bytes});
    }
    CloseFrameSpool(&spool);
    const int fd = open((folder + "/frames.zst").c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    for (int f : {2, 0, 1}) {
        std::vector<uint8_t> back(frames[f].size());
        ASSERT_TRUE(LoadSpooledFrame(fd, places[f].first, places[f].second, &back)) << f;
        EXPECT_TRUE(back == frames[f]) << f;
    }
    std::vector<uint8_t> wrongSize(10);
    EXPECT_FALSE(LoadSpooledFrame(fd, places[1].first, places[1].second, &wrongSize));
    std::vector<uint8_t> past(frames[0].size());
    EXPECT_FALSE(LoadSpooledFrame(fd, places[2].first + places[2].second, 100, &past));
    close(fd);
    RemoveFolder(folder);
}

// The decoded frames and sound of a video, one digest line each, as ffmpeg prints them.
std::string FrameDigests(const std::string& video)
{
    const std::string command = "ffmpeg -v error -i '" + video + "' -f framemd5 - 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    std::string digests;
    char buffer[4096];
    for (size_t count; pipe && (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        digests.append(buffer, count);
    if (pipe)
        pclose(pipe);
    return digests;
}

size_t CountLines(const std::string& text, const std::string& start)
{
    std::istringstream lines(text);
    size_t count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.rfind(start, 0) == 0;
    return count;
}

struct JobsCase {
    const char* name;
    std::vector<std::string> args; // the interval and the output
};

class RenderJobsTest : public RenderProgramTest, public ::testing::WithParamInterface<JobsCase> {};

// Every output of one job and of four: PNG bytes, the video's decoded frames and sound,
// the WAV, the storyboard, the scene log and the shot.
TEST_P(RenderJobsTest, FourJobsGiveWhatOneGives)
{
    std::map<std::string, std::string> outputs[2];
    std::string digests[2];
    for (int pass = 0; pass < 2; ++pass) {
        const std::string jobs = pass == 0 ? "1" : "4";
        const std::string folder = out + "/jobs" + jobs;
        std::filesystem::create_directory(folder);
        std::vector<std::string> args = GetParam().args;
        args.insert(args.end(), {"--jobs", jobs, "--frames", folder + "/f", "--video", folder + "/v.mp4", "--wav",
                                 folder + "/w.wav", "--storyboard", folder + "/b.png", "--every", "0.5",
                                 "--scene-log", folder + "/scenes.txt", "--shot-at", "40"});
        const std::string previous = EnterFolder(folder);
        const ProgramRun run = Render(args);
        LeaveFolder(previous);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find("with " + jobs + (pass == 0 ? " job" : " jobs")), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("x real time"), std::string::npos) << run.errors;
        digests[pass] = FrameDigests(folder + "/v.mp4");
        outputs[pass] = FolderContents(folder);
        outputs[pass].erase("v.mp4");
    }
    EXPECT_GT(outputs[0].size(), 24u);
    ASSERT_EQ(outputs[0].size(), outputs[1].size());
    for (const auto& [name, bytes] : outputs[0])
        EXPECT_TRUE(outputs[1].count(name) && outputs[1].at(name) == bytes) << name << " differs";
    EXPECT_GT(CountLines(digests[0], "0,"), 20u); // frame lines of the video stream
    EXPECT_GT(CountLines(digests[0], "1,"), 20u); // and of its sound
    EXPECT_EQ(digests[0], digests[1]);
    // The interval crosses from scene 1 into scene 2.
    EXPECT_NE(outputs[0].at("scenes.txt").find("scene 2 frames"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RenderJobsTest,
                         ::testing::Values(JobsCase{"NtscRateAcrossTheFirstSceneChange",
                                                    {"--fps", "60000/1001", "--from", "39", "--to", "41"}},
                                           JobsCase{"AntialiasedAtTwiceTheSize",
                                                    {"--fps", "12", "--from", "39", "--to", "41", "--size",
                                                     "1280x720", "--msaa", "4"}}),
                         [](const ::testing::TestParamInfo<JobsCase>& param) { return std::string(param.param.name); });

// Interrupted, the workers stop and the renderer finishes the frames captured in order:
// PNGs, video and WAV all end before the first missing frame; no process stays.
TEST_F(RenderProgramTest, InterruptedJobsFinishWhatWasCapturedInOrder)
{
    const std::string frames = out + "/frames";
    const pid_t pid = StartProgram({"--assets", assets, "--jobs", "4", "--fps", "30", "--to", "60", "--frames",
                                    frames, "--video", out + "/cut.mp4", "--wav", out + "/cut.wav"},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return CountFiles(frames) >= 60; }));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 130) << ReadWholeFile(out + "/stderr.txt");
    const size_t written = CountFiles(frames);
    EXPECT_GE(written, 1u);
    for (uint64_t frame = 0; frame < written; ++frame)
        EXPECT_FALSE(LoadFramePng(FramePath(frames, frame)).empty()) << frame;
    EXPECT_EQ(Probe(out + "/cut.mp4", "v", "nb_read_frames"), std::to_string(written));
    EXPECT_NEAR(std::stod("0" + Probe(out + "/cut.wav", "a", "duration")), written / 30.0, 1e-4);
    EXPECT_FALSE(SomeProcessNames(frames));
    EXPECT_EQ(CountFiles(out), 4u) << "frames, cut.mp4, cut.wav, stderr.txt";
}

// A worker killed from outside fails the run, named, after the others have stopped and
// the outputs are finished.
TEST_F(RenderProgramTest, WorkerKilledFromOutsideFailsTheRunNamingIt)
{
    const std::string video = out + "/k.mp4";
    const pid_t pid = StartProgram({"--assets", assets, "--jobs", "3", "--fps", "30", "--to", "90", "--video", video},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // Three workers, and ffmpeg once the checks are done.
    ASSERT_TRUE(WaitFor([&] { return ChildrenOf(pid).size() == 4; }));
    pid_t victim = -1;
    for (pid_t child : ChildrenOf(pid)) {
        std::ifstream in("/proc/" + std::to_string(child) + "/cmdline");
        std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (line.rfind(VORLAK_RENDER_PROGRAM, 0) == 0)
            victim = child; // the last worker listed
    }
    ASSERT_GT(victim, 0);
    kill(victim, SIGKILL);
    EXPECT_EQ(WaitStatus(pid), 1);
    const std::string errors = ReadWholeFile(out + "/stderr.txt");
    EXPECT_NE(errors.find("pid " + std::to_string(victim) + ") was killed by signal 9"), std::string::npos) << errors;
    EXPECT_NE(errors.find("vorlak-render: worker "), std::string::npos) << errors;
    EXPECT_FALSE(SomeProcessNames(video));
    EXPECT_FALSE(std::filesystem::exists(video + ".vorlak-render-tmp"));
}

} // namespace
