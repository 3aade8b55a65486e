// vorlak-render --jobs and the farm: how the frames are cut into chunks and shared out,
// what a worker's notes and a chunk's record carry, and the program with several
// workers or parts against one: the same bytes, seams that play straight through, a
// stop that ends at the last complete chunk, and faults named.
#include "render_chunks.h"
#include "render_jobs.h"
#include "render_program.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

namespace {

// Chunks of four frames over needed frames with gaps: windows from the first needed
// frame, empty ones dropped, each chunk starting where the one before ends.
TEST(PlanChunksTest, CutsFixedWindowsFromTheFirstNeededFrame)
{
    struct Case {
        const char* name;
        std::vector<uint64_t> needed;
        // Per chunk: first frame, end frame, first and last needed frame.
        std::vector<std::vector<uint64_t>> expected;
    };
    const Case cases[] = {
        {"an interval of ten frames", {100, 101, 102, 103, 104, 105, 106, 107, 108, 109},
         {{0, 104, 100, 103}, {104, 108, 104, 107}, {108, kChunkToTheEnd, 108, 109}}},
        {"storyboard moments far apart", {40, 41, 800, 2400}, {{0, 800, 40, 41}, {800, 2400, 800, 800}, {2400, kChunkToTheEnd, 2400, 2400}}},
        {"one frame", {7}, {{0, kChunkToTheEnd, 7, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Chunk> chunks = PlanChunks(c.needed, 4, [](uint64_t frame) { return frame >= 800 ? 3.0 : 1.0; });
        ASSERT_EQ(chunks.size(), c.expected.size());
        double cost = 0;
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].number, static_cast<int>(i + 1));
            const std::vector<uint64_t> got = {chunks[i].firstFrame, chunks[i].endFrame, chunks[i].firstNeeded,
                                               chunks[i].lastNeeded};
            EXPECT_EQ(got, c.expected[i]) << "chunk " << i + 1;
            cost += chunks[i].cost;
        }
        double expectedCost = 0;
        for (uint64_t frame : c.needed)
            expectedCost += frame >= 800 ? 3.0 : 1.0;
        EXPECT_EQ(cost, expectedCost);
    }
    EXPECT_EQ(ChunkFrames(FrameRate{60000, 1001}, 4.0), 240u); // 3.996 chunks of a second
    EXPECT_EQ(ChunkFrames(FrameRate{12, 1}, 1.0), 12u);
}

// Heavy chunks first, each to the least loaded part: the loads stay within one chunk of
// each other, every chunk goes to exactly one part, and each part's list runs forward.
TEST(ShareChunksTest, BalancesTheCostAndKeepsEachPartInFrameOrder)
{
    std::vector<uint64_t> needed;
    for (uint64_t frame = 0; frame < 15310; ++frame)
        needed.push_back(frame);
    // The later half of the show costs three times as much per frame.
    const std::vector<Chunk> chunks = PlanChunks(needed, 240, [](uint64_t frame) { return frame < 7655 ? 1.0 : 3.0; });
    ASSERT_EQ(chunks.size(), 64u);
    for (int parts : {1, 4, 15, 100}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        const std::vector<std::vector<int>> shares = ShareChunks(chunks, parts);
        ASSERT_EQ(shares.size(), static_cast<size_t>(parts));
        std::vector<int> owners(chunks.size(), 0);
        double lightest = 1e300, heaviest = 0, largestChunk = 0;
        for (const std::vector<int>& share : shares) {
            EXPECT_TRUE(std::is_sorted(share.begin(), share.end()));
            double load = 0;
            for (int index : share) {
                ++owners[static_cast<size_t>(index)];
                load += chunks[static_cast<size_t>(index)].cost;
                largestChunk = std::max(largestChunk, chunks[static_cast<size_t>(index)].cost);
            }
            if (!share.empty())
                lightest = std::min(lightest, load);
            heaviest = std::max(heaviest, load);
        }
        EXPECT_EQ(owners, std::vector<int>(chunks.size(), 1));
        EXPECT_LE(heaviest - lightest, largestChunk);
        EXPECT_EQ(ShareChunks(chunks, parts), shares); // the same on every run and machine
    }
}

// A worker done with its share takes over, of the chunks not taken that start where it
// stands or later, the first one of the worker with the most cost left; never one behind
// it, one already taken or one nobody here draws.
TEST(ChunkToTakeOverTest, HelpsTheWorkerWithMostLeftFromWhereTheHelperStands)
{
    // Six chunks of 100 frames; chunk 4 costs five times as much as the others.
    std::vector<Chunk> chunks;
    for (int i = 0; i < 6; ++i)
        chunks.push_back(Chunk{i + 1, i * 100u, i == 5 ? kChunkToTheEnd : (i + 1) * 100u, i * 100u, i * 100u + 99, i == 3 ? 5.0 : 1.0});
    const std::vector<int> owner = {0, 1, 0, 1, 2, -1};
    struct Case {
        const char* what;
        std::vector<bool> taken;
        uint64_t frame;
        int expected;
    };
    const Case cases[] = {
        {"worker 1 has the most left", {false, false, false, false, false, false}, 0, 1},
        {"its first chunk ahead", {false, false, false, false, false, false}, 150, 3},
        {"taken chunks are not left", {false, true, false, true, false, false}, 0, 0},
        {"only chunks ahead", {true, true, true, true, false, false}, 401, -1},
        {"at a chunk's first frame", {true, true, true, true, false, false}, 400, 4},
        {"nobody draws the last one", {true, true, true, true, true, false}, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChunkToTakeOver(chunks, owner, c.taken, c.frame), c.expected);
    }
}

// A finished chunk's record reads back as written; a file cut short, a file gone or a
// record without its end is named.
TEST(ChunkRecordTest, ReadsBackAndNamesWhatIsDamaged)
{
    const std::string folder = MakeTempFolder("chunk-record");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/video.nut") << std::string(4096, 'v');
    std::ofstream(folder + "/tile-3.rgb") << std::string(100, 't');
    std::ofstream(folder + "/still-000500.tga") << std::string(50, 's');
    std::ofstream(folder + "/still-000719.tga") << std::string(50, 's');
    ChunkRecord record;
    record.number = 3;
    record.firstFrame = 480;
    record.endFrame = 720;
    record.capturedFirst = 500;
    record.capturedEnd = 720;
    record.tiles = {{3, 481}};
    record.sceneStarts = {0, 600};
    record.presented = 720;
    record.samples = 4;
    record.stills = {500, 719};
    std::string error;
    ASSERT_TRUE(WriteChunkRecord(folder, record, &error)) << error;
    ChunkRecord back;
    std::string why;
    ASSERT_TRUE(ReadChunkRecord(folder, &back, &why)) << why;
    EXPECT_EQ(back.number, 3);
    EXPECT_EQ(std::vector<uint64_t>({back.firstFrame, back.endFrame, back.capturedFirst, back.capturedEnd, back.presented}),
              std::vector<uint64_t>({480, 720, 500, 720, 720}));
    EXPECT_EQ(back.tiles, record.tiles);
    EXPECT_EQ(back.sceneStarts, record.sceneStarts);
    EXPECT_EQ(back.samples, 4);
    EXPECT_EQ(back.stills, record.stills);
    EXPECT_EQ(back.files.size(), 4u);

    std::filesystem::resize_file(folder + "/video.nut", 120);
    EXPECT_FALSE(ReadChunkRecord(folder, &back, &why));
    EXPECT_EQ(why, "has its video.nut at 120 bytes, not 4096");
    std::filesystem::remove(folder + "/video.nut");
    EXPECT_FALSE(ReadChunkRecord(folder, &back, &why));
    EXPECT_EQ(why, "lacks its video.nut");
    const std::string text = ReadWholeFile(folder + "/chunk.txt");
    std::ofstream(folder + "/chunk.txt") << text.substr(0, text.size() - 4);
    EXPECT_FALSE(ReadChunkRecord(folder, &back, &why));
    EXPECT_EQ(why, "has a chunk.txt cut short");
    RemoveFolder(folder);
}

TEST(WorkerNotesTest, ArriveWholeHoweverThePipeCutsThem)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::vector<WorkerNote> sent = {
        {NoteKind::Chunk, 7, 3, 0, 0, ""},
        {NoteKind::Frame, 1, 2400, 123456789012ull, 4096, ""},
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

// Every output of one job, of four and of one per core, byte for byte: PNGs, the video,
// the WAV, the storyboard, the scene log and the shot.
TEST_P(RenderJobsTest, AnyNumberOfJobsGivesWhatOneGives)
{
    const std::string perCore = std::to_string(std::max(2u, std::thread::hardware_concurrency()));
    const std::vector<std::string> jobCounts = {"1", "4", perCore};
    std::vector<std::map<std::string, std::string>> outputs;
    std::string digests;
    for (const std::string& jobs : jobCounts) {
        const std::string folder = out + "/jobs" + jobs;
        std::filesystem::create_directory(folder);
        std::vector<std::string> args = GetParam().args;
        args.insert(args.end(), {"--chunk", "1", "--jobs", jobs, "--frames", folder + "/f", "--video", folder + "/v.mp4",
                                 "--wav", folder + "/w.wav", "--storyboard", folder + "/b.png", "--every", "0.5",
                                 "--scene-log", folder + "/scenes.txt", "--shot-at", "40"});
        const std::string previous = EnterFolder(folder);
        const ProgramRun run = Render(args);
        LeaveFolder(previous);
        ASSERT_EQ(run.status, 0) << run.errors;
        // Four chunks of a second: never more workers than chunks.
        const std::string workers = jobs == "1" ? "1 job" : "4 jobs";
        EXPECT_NE(run.errors.find("with " + workers), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("x real time"), std::string::npos) << run.errors;
        if (jobs == "1")
            digests = FrameDigests(folder + "/v.mp4");
        outputs.push_back(FolderContents(folder));
    }
    EXPECT_GT(outputs[0].size(), 24u);
    for (size_t pass = 1; pass < outputs.size(); ++pass) {
        SCOPED_TRACE("--jobs " + jobCounts[pass]);
        ASSERT_EQ(outputs[0].size(), outputs[pass].size());
        for (const auto& [name, bytes] : outputs[0])
            EXPECT_TRUE(outputs[pass].count(name) && outputs[pass].at(name) == bytes) << name << " differs";
    }
    EXPECT_GT(CountLines(digests, "0,"), 20u); // frame lines of the video stream
    EXPECT_GT(CountLines(digests, "1,"), 20u); // and of its sound
    // The interval crosses from scene 1 into scene 2.
    EXPECT_NE(outputs[0].at("scenes.txt").find("scene 2 frames"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Intervals, RenderJobsTest,
                         ::testing::Values(JobsCase{"NtscRateAcrossTheFirstSceneChange",
                                                    {"--fps", "60000/1001", "--from", "39", "--to", "43"}},
                                           JobsCase{"AntialiasedAtTwiceTheSize",
                                                    {"--fps", "12", "--from", "39", "--to", "43", "--size",
                                                     "1280x720", "--msaa", "4"}}),
                         [](const ::testing::TestParamInfo<JobsCase>& param) { return std::string(param.param.name); });

// Joined without encoding again, the chunks play straight through: with a lossless codec
// the decoded frames and sound of a video in many chunks, timestamps included, are those
// of the same frames encoded as one chunk, and as many as the frames captured.
TEST_F(RenderProgramTest, ChunkSeamsPlayStraightThrough)
{
    std::string digests[2];
    ProgramRun runs[2];
    for (int pass = 0; pass < 2; ++pass) {
        const std::string video = out + "/seams" + std::to_string(pass) + ".mkv";
        const ProgramRun run = Render({"--fps", "24000/1001", "--from", "38.5", "--to", "44", "--chunk",
                                       pass == 0 ? "1" : "60", "--jobs", "3", "--video", video, "--video-codec",
                                       "ffv1"});
        ASSERT_EQ(run.status, 0) << run.errors;
        digests[pass] = FrameDigests(video);
        runs[pass] = run;
    }
    const size_t frames = CountLines(digests[0], "0,");
    EXPECT_NE(runs[0].errors.find(", " + std::to_string(frames) + " captured"), std::string::npos) << runs[0].errors;
    EXPECT_GT(frames, 130u); // 5.5 s at 23.976 fps
    EXPECT_GT(CountLines(digests[0], "1,"), 100u);
    EXPECT_EQ(digests[0], digests[1]);
}

// A farm's parts, run in any order into one chunks folder, and the join give the bytes
// of one machine's run; a rerun of a part skips its finished chunks and redoes only a
// chunk that is gone.
TEST_F(RenderProgramTest, PartsAndTheirJoinGiveOneMachinesBytes)
{
    const std::vector<std::string> common = {"--fps", "30", "--from", "39", "--to", "44", "--chunk", "1"};
    const std::string local = out + "/local", farm = out + "/farm", chunks = out + "/chunks";
    std::filesystem::create_directory(local);
    std::filesystem::create_directory(farm);
    auto outputs = [&](const std::string& folder) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--frames", folder + "/f", "--video", folder + "/v.mp4", "--wav", folder + "/w.wav",
                                 "--storyboard", folder + "/b.png", "--every", "1", "--scene-log", folder + "/s.txt"});
        return args;
    };
    ASSERT_EQ(Render(outputs(local)).status, 0);
    // Each part draws only its own chunks: together, every captured frame once.
    int captured = 0;
    for (const char* part : {"3/3", "1/3", "2/3"}) {
        std::vector<std::string> args = outputs(farm);
        args.insert(args.end(), {"--part", part, "--chunks", chunks, "--jobs", "2"});
        const ProgramRun run = Render(args);
        ASSERT_EQ(run.status, 0) << part << ": " << run.errors;
        const size_t at = run.errors.find(" captured (");
        ASSERT_NE(at, std::string::npos) << run.errors;
        captured += std::stoi(run.errors.substr(run.errors.rfind(' ', at - 1) + 1));
    }
    EXPECT_EQ(captured, 150);
    EXPECT_EQ(CountFiles(farm), 0u) << "a part writes only chunks";
    std::vector<std::string> join = {"join", chunks};
    const std::vector<std::string> rest = outputs(farm);
    join.insert(join.end(), rest.begin(), rest.end());
    const ProgramRun joined = Render(join);
    ASSERT_EQ(joined.status, 0) << joined.errors;
    EXPECT_NE(joined.errors.find("joined from 5 chunks"), std::string::npos) << joined.errors;
    const auto expected = FolderContents(local), got = FolderContents(farm);
    EXPECT_GT(expected.size(), 150u);
    ASSERT_EQ(expected.size(), got.size());
    for (const auto& [name, bytes] : expected)
        EXPECT_TRUE(got.count(name) && got.at(name) == bytes) << name << " differs";

    // A rerun finds its chunks finished; one removed is drawn again, and only that one.
    std::vector<std::string> again = outputs(farm);
    again.insert(again.end(), {"--part", "1/3", "--chunks", chunks});
    ProgramRun rerun = Render(again);
    EXPECT_EQ(rerun.status, 0) << rerun.errors;
    EXPECT_NE(rerun.errors.find("part 1 of 3: nothing left to draw"), std::string::npos) << rerun.errors;
    std::filesystem::remove_all(chunks + "/chunk-0003");
    std::vector<std::string> whole = outputs(farm);
    whole.insert(whole.end(), {"--part", "1/1", "--chunks", chunks});
    const ProgramRun redo = Render(whole);
    EXPECT_EQ(redo.status, 0) << redo.errors;
    EXPECT_NE(redo.errors.find("4 of its 5 chunks are finished already"), std::string::npos) << redo.errors;
    EXPECT_NE(redo.errors.find(" 30 captured"), std::string::npos) << redo.errors;
    EXPECT_FALSE(ReadWholeFile(chunks + "/chunk-0003/chunk.txt").empty());
}

// An encoder killed while its chunk is written: the part fails naming the chunk and
// leaves no unfinished chunk; a rerun draws only what is missing, and the join gives the
// bytes of a run that was never disturbed.
TEST_F(RenderProgramTest, KilledEncoderLeavesItsChunkUnfinishedAndARerunRedoesOnlyIt)
{
    const std::string chunks = out + "/chunks", video = out + "/v.mp4", local = out + "/local.mp4";
    const std::vector<std::string> common = {"--fps", "30", "--from", "39", "--to", "51", "--chunk", "1", "--jobs", "1"};
    std::vector<std::string> part = {"--assets", assets};
    part.insert(part.end(), common.begin(), common.end());
    part.insert(part.end(), {"--video", video, "--part", "1/1", "--chunks", chunks});
    const pid_t pid = StartProgram(part, out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(chunks + "/chunk-0002"); }));
    pid_t encoder = -1;
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<pid_t> children = ChildrenOf(pid);
        encoder = children.empty() ? -1 : children.front();
        return encoder > 0;
    }));
    kill(encoder, SIGKILL);
    EXPECT_EQ(WaitStatus(pid), 1);
    const std::string errors = ReadWholeFile(out + "/stderr.txt");
    EXPECT_NE(errors.find("vorlak-render: cannot write " + video + ": "), std::string::npos) << errors;
    EXPECT_NE(errors.find(", in chunk "), std::string::npos) << errors;
    size_t finished = 0;
    for (const auto& entry : std::filesystem::directory_iterator(chunks)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name << " left behind";
        finished += name.rfind("chunk-", 0) == 0 ? 1 : 0;
    }
    ASSERT_GE(finished, 2u);
    ASSERT_LT(finished, 12u);
    EXPECT_FALSE(SomeProcessNames(chunks));

    std::vector<std::string> rerun(part.begin() + 2, part.end());
    const ProgramRun again = Render(rerun);
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_NE(again.errors.find(std::to_string(finished) + " of its 12 chunks " + (finished == 1 ? "is" : "are") +
                                " finished already"),
              std::string::npos)
        << again.errors;
    std::vector<std::string> join = {"join", chunks};
    join.insert(join.end(), common.begin(), common.end());
    join.insert(join.end(), {"--video", video});
    ASSERT_EQ(Render(join).status, 0);
    std::vector<std::string> whole(common);
    whole.insert(whole.end(), {"--video", local});
    ASSERT_EQ(Render(whole).status, 0);
    EXPECT_TRUE(ReadWholeFile(video) == ReadWholeFile(local));
}

// Runs that write no file of their own (frames drawn and dropped, the show's shot) keep
// their chunks in the system's temporary folder: nothing is left where they ran.
TEST_F(RenderProgramTest, RunsWithoutAFileOutputLeaveNothingWhereTheyRan)
{
    const std::string folder = out + "/here";
    std::filesystem::create_directory(folder);
    const std::string previous = EnterFolder(folder);
    const ProgramRun discard = Render({"--fps", "30", "--from", "39", "--to", "42", "--chunk", "1", "--jobs", "2", "--discard"});
    const ProgramRun shot = Render({"--fps", "30", "--shot-at", "2", "--jobs", "2"});
    LeaveFolder(previous);
    EXPECT_EQ(discard.status, 0) << discard.errors;
    EXPECT_NE(discard.errors.find(", 90 captured (3.00 s of the show) and 1170 run through unseen"), std::string::npos)
        << discard.errors;
    EXPECT_EQ(shot.status, 0) << shot.errors;
    const std::map<std::string, std::string> left = FolderContents(folder);
    ASSERT_EQ(left.size(), 1u) << left.begin()->first;
    EXPECT_EQ(left.begin()->first, "shot.tga");
}

struct FarmFault {
    const char* name;
    std::function<void(const std::string& chunks)> damage; // done to a finished chunks folder
    std::vector<std::string> args;                          // then run with the chunks folder last
    int status;
    const char* message;
};

// Bad parts, a folder of other options or another version, and a missing or damaged
// chunk: one line naming the fault, and nothing written at the output's name nor
// changed in the chunks folder.
TEST_F(RenderProgramTest, FarmFaultsAreNamedInOneLineAndTouchNothing)
{
    const std::vector<std::string> common = {"--fps", "30", "--from", "39", "--to", "42", "--chunk", "1", "--video"};
    const std::string chunks = out + "/chunks", video = out + "/v.mp4";
    for (const char* part : {"1/2", "2/2"}) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {video, "--part", part, "--chunks", chunks});
        ASSERT_EQ(Render(args).status, 0) << part;
    }
    auto setKey = [](const std::string& folder, const std::string& from, const std::string& to) {
        std::string key = ReadWholeFile(folder + "/chunks.txt");
        key.replace(key.find(from), from.size(), to);
        std::ofstream(folder + "/chunks.txt") << key;
    };
    const FarmFault faults[] = {
        {"PartOutOfRange", nullptr, {"--part", "3/2", "--chunks"}, 2, "--part: 3/2 is out of range: K goes from 1 to 2"},
        {"PartZero", nullptr, {"--part", "0/4", "--chunks"}, 2, "--part: 0/4 is out of range"},
        {"PartNotANumber", nullptr, {"--part", "one/2", "--chunks"}, 2, "is not K/N"},
        {"OtherSize", nullptr, {"--size", "1280x720", "--part", "1/2", "--chunks"}, 2,
         "holds chunks made with other options (size 640x480, not size 1280x720)"},
        {"OtherSamples", nullptr, {"join", "--msaa", "2"}, 2, "holds chunks made with other options (msaa 1, not msaa 2)"},
        {"OtherVersion", [&](const std::string& folder) { setKey(folder, "vorlak-render ", "vorlak-render 0.0.1-"); },
         {"join"}, 2, "holds chunks of another version"},
        {"MissingChunk", [](const std::string& folder) { std::filesystem::remove_all(folder + "/chunk-0002"); },
         {"join"}, 1, "join: chunk 2 (frames 1200 to 1229) is missing"},
        {"DamagedChunk", [](const std::string& folder) { std::filesystem::resize_file(folder + "/chunk-0003/video.nut", 100); },
         {"join"}, 1, "join: chunk 3 (frames 1230 to 1259) is damaged: "},
        {"StillNotAskedFor",
         [](const std::string& folder) {
             std::string record = ReadWholeFile(folder + "/chunk-0001/chunk.txt");
             record.insert(record.rfind("end\n"), "still 1180\n");
             std::ofstream(folder + "/chunk-0001/chunk.txt") << record;
         },
         {"join"}, 1, "/chunk-0001 lacks its still-001180.tga"},
    };
    for (const FarmFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const std::string copy = out + "/" + fault.name;
        std::filesystem::copy(chunks, copy, std::filesystem::copy_options::recursive);
        if (fault.damage)
            fault.damage(copy);
        const std::map<std::string, std::string> before = FolderContents(copy);
        std::vector<std::string> args;
        const bool join = fault.args.front() == std::string("join");
        if (join)
            args = {"join", copy};
        args.insert(args.end(), common.begin(), common.end());
        args.push_back(video);
        args.insert(args.end(), fault.args.begin() + (join ? 1 : 0), fault.args.end());
        if (!join)
            args.push_back(copy);
        const ProgramRun run = Render(args);
        EXPECT_EQ(run.status, fault.status) << run.errors;
        EXPECT_NE(run.errors.find(fault.message), std::string::npos) << run.errors;
        EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
        EXPECT_FALSE(std::filesystem::exists(video));
        EXPECT_TRUE(FolderContents(copy) == before) << "the chunks folder was changed";
    }
}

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

// A worker and its encoder that hang (stopped here) hold the first Ctrl+C, which waits
// for them; the second kills both before the renderer ends, and leaves nothing.
TEST_F(RenderProgramTest, SecondInterruptKillsAHungWorkerAndItsEncoder)
{
    const std::string video = out + "/h.mp4";
    const pid_t pid = StartProgram({"--assets", assets, "--jobs", "2", "--fps", "30", "--to", "60", "--chunk", "1",
                                    "--video", video},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    pid_t worker = -1;
    ASSERT_TRUE(WaitFor([&] {
        for (pid_t child : ChildrenOf(pid))
            worker = ChildrenOf(child).empty() ? worker : child;
        return worker > 0;
    }));
    kill(worker, SIGSTOP);
    // Stopped, the worker starts no other encoder: the one it has waits for frames.
    const std::vector<pid_t> encoders = ChildrenOf(worker);
    for (pid_t encoder : encoders)
        kill(encoder, SIGSTOP);
    kill(pid, SIGINT);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the first Ctrl+C waits for the worker";
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 128 + SIGINT);
    EXPECT_FALSE(SomeProcessNames(out)) << "a process the run started is left";
    EXPECT_FALSE(std::filesystem::exists(video + ".vorlak-render-tmp"));
    EXPECT_FALSE(std::filesystem::exists(video));
    // Whatever the outcome, nothing stopped here outlives the test.
    for (pid_t stopped : encoders) {
        if (CommandLine(stopped).find(out) != std::string::npos)
            kill(stopped, SIGKILL);
    }
    if (CommandLine(worker).find(out) != std::string::npos)
        kill(worker, SIGKILL);
}

// A worker killed from outside fails the run, named, after the others have stopped and
// the outputs are finished.
TEST_F(RenderProgramTest, WorkerKilledFromOutsideFailsTheRunNamingIt)
{
    const std::string video = out + "/k.mp4";
    const pid_t pid = StartProgram({"--assets", assets, "--jobs", "3", "--fps", "30", "--to", "90", "--video", video},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // Three workers (each with its own encoder) once the checks are done.
    ASSERT_TRUE(WaitFor([&] { return ChildrenOf(pid).size() == 3; }));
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
