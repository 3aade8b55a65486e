// The vorlak-render program run as a user runs it, on the fixture assets: what its
// outputs hold, the encoder options, --scene and --timeline, and signals.
#include "fixed_clock.h"
#include "render_program.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

// Runs the renderer as a separate process and judges it by exit status, stderr text and the files
// it writes. Expected frame numbers are derived from music positions through MomentSample and
// FirstFrameAtSample, then compared with the names and counts of the written frames. Tests that
// need the pid or the program's standard output call StartProgram and WaitStatus themselves; the
// others mostly go through the fixture's Render. Tests that send signals first wait for a visible
// sign of progress, such as a file or an ffmpeg process, so they do not depend on the machine's
// speed.
const MusicFormat kMusic = {44100, 4};
// The last cue of scenes 1 to 8, in units of 10 000 bytes of music; scene k is at index k - 1.
const uint32_t kSceneEnds[] = {705, 1300, 1780, 2300, 2980, 3400, 3900, 4500};

uint64_t Fnv1a(const std::string& bytes)
{
    uint64_t hash = 1469598103934665603ull;
    // The loop variable is unsigned so that bytes from 128 up are not sign-extended into the upper
    // bits of the hash. The multiplication wraps modulo 2^64, which is well defined for uint64_t.
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// The frame at which scene k begins: the first whose music position passes the
// previous scene's last cue. Scene 9 is the end of the show.
uint64_t SceneBegin(int scene, const FrameRate& rate)
{
    if (scene == 1)
        return 0;
    // A scene starts one unit past the previous scene's last cue, hence the + 1. Scene 2 uses
    // index 0: 705 + 1 = 706 units, or 40.02 s, which is frame 81 at 2 fps. Scene 9 reads the last
    // entry, index 7.
    return FirstFrameAtSample(MomentSample({true, 0, kSceneEnds[scene - 2] + uint64_t{1}}, kMusic), rate, 44100);
}

TEST_F(RenderProgramTest, WholeShowRunsEveryScenePastItsCuesWithBlackBars)
{
    const FrameRate rate = {2, 1};
    // Two frames a second keep the whole show small: it ends at 255.16 s, so 511 frames are
    // written.
    const ProgramRun run = Render({"--fps", "2", "--frames", out + "/frames", "--scene-log", out + "/scenes.txt",
                                   "--storyboard", out + "/board.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    std::string expectedLog;
    for (int scene = 1; scene <= 8; ++scene) {
        // The log's last frame is inclusive, one before the next scene's first, so scenes meet
        // without gap or overlap. Scene 1 gives "scene 1 frames 0 80".
        expectedLog += "scene " + std::to_string(scene) + " frames " + std::to_string(SceneBegin(scene, rate)) +
                       " " + std::to_string(SceneBegin(scene + 1, rate) - 1) + "\n";
    }
    EXPECT_EQ(ReadWholeFile(out + "/scenes.txt"), expectedLog);
    const uint64_t frames = SceneBegin(9, rate);
    // The count is asserted before the loop, so a missing or surplus frame ends the test here
    // instead of failing once per file.
    ASSERT_EQ(CountFiles(out + "/frames"), frames);
    for (uint64_t frame = 0; frame < frames; ++frame) {
        const std::vector<uint8_t> pixels = LoadFramePng(FramePath(out + "/frames", frame));
        ASSERT_FALSE(pixels.empty()) << frame;
        EXPECT_TRUE(BarsAreBlack(pixels)) << "frame " << frame;
    }
    int width = 0, height = 0;
    EXPECT_FALSE(LoadPng(out + "/board.png", &width, &height).empty());
    // The width is 12 + 110 + 5 x 330 - 10 + 12: margin, title column, five tiles with their gaps,
    // less the last gap, and margin. The height is likewise 12 + 8 x 192 - 10 + 12.
    EXPECT_EQ(width, 1774); // eight rows of up to five tiles, titled
    EXPECT_EQ(height, 1550);
    // Everything was made in one temporary folder, which is gone.
    EXPECT_EQ(CountFiles(out), 4u) << "frames, scenes.txt, board.png, stderr.txt";
}

TEST_F(RenderProgramTest, SceneThreeCapturesExactlyItsFramesAsTheSceneLogSays)
{
    // This run only produces the log, whose numbers then serve as the expectation for the second
    // run at the same rate.
    ASSERT_EQ(Render({"--fps", "7", "--scene-log", out + "/log.txt"}).status, 0);
    std::istringstream log(ReadWholeFile(out + "/log.txt"));
    std::string line;
    unsigned long long first = 0, last = 0;
    int scene = 0;
    // When scene 3 has been parsed, getline still consumes the next line before the loop ends, but
    // first and last keep scene 3's values because sscanf is not reached again.
    while (std::getline(log, line) && scene != 3)
        ASSERT_EQ(std::sscanf(line.c_str(), "scene %d frames %llu %llu", &scene, &first, &last), 3) << line;
    ASSERT_EQ(scene, 3);
    const ProgramRun run = Render({"--fps", "7", "--scene", "3", "--frames", out + "/scene3"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Both bounds are inclusive, hence the + 1. At 7 fps scene 3 runs from frame 517 to 706, which
    // makes 190 files.
    EXPECT_EQ(CountFiles(out + "/scene3"), last - first + 1);
    EXPECT_TRUE(std::filesystem::exists(FramePath(out + "/scene3", first)));
    EXPECT_TRUE(std::filesystem::exists(FramePath(out + "/scene3", last)));
}

TEST_F(RenderProgramTest, TimelineListsEveryPhaseWithItsCueTimeAndFrame)
{
    // Render would send standard output to /dev/null, and the timeline is printed there, so the
    // program is started directly with an output file.
    const pid_t pid = StartProgram({"--assets", assets, "--timeline", "--fps", "25"}, out + "/stderr.txt", {},
                                   out + "/timeline.txt");
    ASSERT_EQ(WaitStatus(pid), 0) << ReadWholeFile(out + "/stderr.txt");
    const std::string timeline = ReadWholeFile(out + "/timeline.txt");
    std::istringstream lines(timeline);
    std::string line;
    int phases = 0, scene = 0, phase = 0;
    // Only a line that yields both numbers adds one, so headings and the end-of-show line do not
    // count as phases.
    while (std::getline(lines, line))
        phases += std::sscanf(line.c_str(), "scene %d, phase %d", &scene, &phase) == 2;
    EXPECT_EQ(phases, 29) << timeline;
    // Scene 2 begins once the position passes 705u: 706 x 10 000 bytes, 40.02 s, frame 1001.
    EXPECT_NE(timeline.find("scene 2, phase 0      705u    0:40.02     1001\n"), std::string::npos) << timeline;
    // The end is 4501 x 10 000 bytes, 255.159 s: the hundredths are cut, not rounded, and the next
    // frame at 25 fps is 6379.
    EXPECT_NE(timeline.find("end of the show      4500u    4:15.15     6379\n"), std::string::npos) << timeline;
    // The printed time reads back as a time option.
    EXPECT_EQ(Render({"--fps", "25", "--from", "0:40.02", "--to", "0:40.10", "--frames", out + "/f"}).status, 0);
    // The end is exclusive: 40.02 s rounds up to frame 1001 and 40.10 s to frame 1003, leaving
    // 1001 and 1002.
    EXPECT_EQ(CountFiles(out + "/f"), 2u);
    EXPECT_TRUE(std::filesystem::exists(FramePath(out + "/f", 1001)));
}

TEST_F(RenderProgramTest, StoryboardTileIsTheBandOfTheFrameJustAfterItsCue)
{
    const FrameRate rate = {5, 1};
    // The interval is kept short around the tile's position: at 5 fps it holds frames 385 to 388,
    // and 1360u, ten units past the cue at 1350u, falls on frame 386.
    const ProgramRun run = Render({"--fps", "5", "--from", "1355u", "--to", "1370u", "--frames",
                                   out + "/frames", "--storyboard", out + "/board.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Scene 3, phase from 1350u: row 2, column 1.
    const uint64_t frame = FirstFrameAtSample(MomentSample({true, 0, 1360}, kMusic), rate, 44100);
    const std::vector<uint8_t> source = LoadFramePng(FramePath(out + "/frames", frame));
    int width = 0, height = 0;
    const std::vector<uint8_t> sheet = LoadPng(out + "/board.png", &width, &height);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(sheet.empty());
    // Rows and columns count from zero. Past the margin and the title column, one tile pitch of
    // 330 (320 pixels and a gap of 10) gives left = 452; two row pitches of 192 give top = 396.
    const int left = 12 + 110 + 1 * 330;
    const int top = 12 + 2 * 192;
    int mismatches = 0;
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 320; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                // Each tile pixel is the mean of a 2x2 block of the band, which starts at row 100
                // of the picture. The sheet is top row first but source is bottom row first, so
                // the row is flipped: y = 0 reads source rows 379 and 378.
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx)
                        sum += source[((479 - (100 + 2 * y + dy)) * 640 + 2 * x + dx) * 3 + c];
                }
                // Adding 2 before dividing rounds to the nearest value: a sum of 5 gives 1 and a
                // sum of 6 gives 2. The comparison is exact, so a different rounding in the
                // program would show up here.
                mismatches += sheet[((top + y) * width + left + x) * 3 + c] != (sum + 2) / 4;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Peak signal-to-noise ratio of b against a, in dB, over equal RGB buffers.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // The bytes are promoted to int before subtracting, so differences may be negative without
    // wrapping. Equal buffers would divide by zero and return 99 instead. If every byte is off by
    // one, the result is 48.1 dB. b must be at least as long as a.
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i)
        squares += (a[i] - b[i]) * (a[i] - b[i]);
    return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

// At 1280x720 the band is drawn at scale 2 (1280x560 at y = 80); 8 samples are more
// than Mesa offers, so 4 are used, and the summary says so.
TEST_F(RenderProgramTest, SizeAndSamplesReachEveryOutputAndTheSheetKeepsItsLayout)
{
    std::map<std::string, std::vector<uint8_t>> sheets;
    // The loop variable is a std::string, not the literal's pointer, because the size is joined to
    // other strings below.
    for (const std::string size : {"640x480", "1280x720"}) {
        const std::string folder = out + "/" + size;
        std::filesystem::create_directory(folder);
        // The shot is written to the current folder, which the child inherits, so each size gets
        // its own shot.tga.
        const std::string previous = EnterFolder(folder);
        const ProgramRun run = Render({"--fps", "5", "--from", "1355u", "--to", "1370u", "--size", size, "--msaa", "8",
                                       "--frames", folder + "/f", "--video", folder + "/v.mkv", "--storyboard",
                                       folder + "/board.png", "--shot-at", "1360u"});
        // The old folder is restored before the first assertion: a failing ASSERT returns at once
        // and would leave the test process inside a folder that TearDown removes.
        LeaveFolder(previous);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.errors.find(", " + size + ", 4 samples per pixel (8 asked; the renderer offers 4), "),
                  std::string::npos) << run.errors;
        int width = 0, height = 0;
        sheets[size] = LoadPng(folder + "/board.png", &width, &height);
        EXPECT_EQ(width, 12 + 110 + 2 * 330 - 10 + 12); // scenes 1 to 3, two phases: at every size
        EXPECT_EQ(height, 12 + 3 * 192 - 10 + 12);
    }
    const std::string folder = out + "/1280x720";
    int width = 0, height = 0;
    const uint64_t first = FirstFrameAtSample(MomentSample({true, 0, 1355}, kMusic), {5, 1}, 44100);
    const std::vector<uint8_t> frame = LoadPng(FramePath(folder + "/f", first), &width, &height);
    ASSERT_EQ(width, 1280);
    ASSERT_EQ(height, 720);
    size_t barBytes = 0;
    // The band covers rows 80 to 639, so these are the outermost and innermost rows of both bars.
    // Rows 79 and 640 would catch a band that is one row too tall or misplaced.
    for (int row : {0, 79, 640, 719})
        for (int i = 0; i < 1280 * 3; ++i)
            barBytes += frame[(static_cast<size_t>(row) * 1280 * 3) + i] != 0;
    EXPECT_EQ(barBytes, 0u);
    EXPECT_EQ(Probe(folder + "/v.mkv", "v", "width"), "1280");
    EXPECT_EQ(Probe(folder + "/v.mkv", "v", "height"), "720");
    const std::string shot = ReadWholeFile(folder + "/shot.tga");
    // An 18-byte TGA header is followed by three bytes per pixel.
    EXPECT_EQ(shot.size(), 18u + 1280 * 720 * 3);
    // Bytes 12 to 15 of the header hold width and height, low byte first: 0x0500 is 1280 and
    // 0x02D0 is 720. The length is passed explicitly because the literal begins with a NUL.
    EXPECT_EQ(shot.substr(12, 4), std::string("\x00\x05\xD0\x02", 4));
    // Scene 3's tile from 1350u: drawn at twice the size, then reduced, it is the same
    // picture as the one drawn at the show's size (edges antialiased differently).
    std::vector<uint8_t> tiles[2];
    for (int i = 0; i < 2; ++i) {
        const std::vector<uint8_t>& sheet = sheets[i == 0 ? "640x480" : "1280x720"];
        for (int y = 0; y < 140; ++y) {
            // Both sheets are 784 pixels wide, as checked above, so one offset finds the same tile
            // in either. The row is copied without the gap, 320 pixels of three bytes.
            const size_t start = ((12 + 2 * 192 + y) * static_cast<size_t>(784) + 12 + 110 + 330) * 3;
            tiles[i].insert(tiles[i].end(), sheet.begin() + start, sheet.begin() + start + 320 * 3);
        }
    }
    // At 35 dB the root mean square difference is about 4.5 of 255 levels, which leaves room for
    // edge differences but not for a shifted picture.
    EXPECT_GT(Psnr(tiles[0], tiles[1]), 35.0); // 51.7 dB measured
}

TEST_F(RenderProgramTest, EvenStoryboardHasATileForEveryStepOfTheInterval)
{
    const ProgramRun run = Render({"--fps", "10", "--from", "2", "--to", "9", "--every", "1",
                                   "--storyboard", out + "/even.png"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // The end of the interval gets no tile: steps of one second from 2 reach 8, which makes seven.
    EXPECT_NE(run.errors.find("7 of 7 storyboard tiles"), std::string::npos) << run.errors;
    int width = 0, height = 0;
    ASSERT_FALSE(LoadPng(out + "/even.png", &width, &height).empty());
    EXPECT_EQ(width, 12 + 6 * 330 - 10 + 12); // six to a row, no row titles
    // Seven tiles at six to a row need a second row, hence 2 x 192.
    EXPECT_EQ(height, 12 + 2 * 192 - 10 + 12);
}

TEST_F(RenderProgramTest, SameIntervalRendersIdenticalFrames)
{
    std::vector<std::vector<uint64_t>> hashes(2);
    for (int pass = 0; pass < 2; ++pass) {
        const std::string frames = out + "/pass" + std::to_string(pass);
        // Scene 4 draws from the shared random sequence while it runs.
        const ProgramRun run = Render({"--fps", "5", "--from", "1890u", "--to", "1950u", "--frames", frames});
        ASSERT_EQ(run.status, 0) << run.errors;
        const uint64_t first = FirstFrameAtSample(MomentSample({true, 0, 1890}, kMusic), {5, 1}, 44100);
        const uint64_t end = FirstFrameAtSample(MomentSample({true, 0, 1950}, kMusic), {5, 1}, 44100);
        ASSERT_EQ(CountFiles(frames), end - first);
        // The hash covers the PNG file, not its pixels, so the encoding has to repeat as well. At
        // 5 fps the interval holds the 17 frames from 536 to 552.
        for (uint64_t frame = first; frame < end; ++frame)
            hashes[pass].push_back(Fnv1a(ReadWholeFile(FramePath(frames, frame))));
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(RenderProgramTest, VideoHasTheIntervalsFramesAndMusic)
{
    const ProgramRun run = Render({"--fps", "25", "--from", "1", "--to", "3", "--video", out + "/clip.mkv",
                                   "--wav", out + "/clip.wav"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Two seconds at 25 fps; the frame at 3 s is not part of the interval.
    EXPECT_EQ(Probe(out + "/clip.mkv", "v", "nb_read_frames"), "50");
    // std::stod throws on an empty string. The leading zero turns a missing value into 0, which
    // fails the comparison, and leaves a real one unchanged.
    EXPECT_NEAR(std::stod("0" + Probe(out + "/clip.wav", "a", "duration")), 2.0, 1e-6);
    // The container's audio lasts as long as the frames (the codec rounds to its blocks).
    EXPECT_EQ(Probe(out + "/clip.mkv", "a", "codec_type"), "audio");
    // One line is printed per audio packet, and tail keeps the last. Its start plus its length is
    // where the audio ends.
    const std::string packets = "ffprobe -v error -select_streams a -show_entries packet=pts_time,duration_time "
                                "-of csv=p=0 '" + out + "/clip.mkv' | tail -1";
    std::FILE* pipe = popen(packets.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    double lastStart = 0, lastLength = 0;
    ASSERT_EQ(std::fscanf(pipe, "%lf,%lf", &lastStart, &lastLength), 2);
    pclose(pipe);
    // The tolerance of 0.03 s leaves room for the codec's rounding to whole blocks.
    EXPECT_NEAR(lastStart + lastLength, 2.0, 0.03);
    EXPECT_EQ(CountFiles(out), 3u) << "clip.mkv, clip.wav, stderr.txt";
}

TEST_F(RenderProgramTest, EncoderOptionsReachFfmpeg)
{
    ProgramRun run = Render({"--fps", "10", "--from", "1", "--to", "2", "--video", out + "/lossless.mkv",
                             "--video-codec", "ffv1", "--no-audio"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(Probe(out + "/lossless.mkv", "v", "codec_name"), "ffv1");
    // With --no-audio the file has no audio stream, so Probe finds no line to read and returns an
    // empty string.
    EXPECT_EQ(Probe(out + "/lossless.mkv", "a", "codec_type"), "");
    run = Render({"--fps", "10", "--from", "1", "--to", "2", "--video", out + "/tuned.mp4", "--crf", "30",
                  "--preset", "ultrafast", "--ffmpeg-args", "-g 7 -metadata title='Vorlak Quendral test'"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string video = ReadWholeFile(out + "/tuned.mp4");
    // x264 writes its settings into the stream: the quality, the preset's single reference
    // frame, and the keyframe interval passed through.
    EXPECT_NE(video.find("crf=30.0"), std::string::npos);
    // The spaces delimit the value, so ref=10 would not match; the space after keyint=7 rules out
    // 70 in the same way.
    EXPECT_NE(video.find(" ref=1 "), std::string::npos);
    EXPECT_NE(video.find("keyint=7 "), std::string::npos);
    // The title contains spaces, so finding it in one piece shows that the quotes inside
    // --ffmpeg-args kept it together as one argument.
    EXPECT_NE(video.find("Vorlak Quendral test"), std::string::npos);
    // A bitrate switches x264 from constant quality to average bitrate, which its settings text
    // records as rc=abr.
    run = Render({"--fps", "10", "--from", "1", "--to", "2", "--video", out + "/rate.mp4", "--bitrate", "300k"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(ReadWholeFile(out + "/rate.mp4").find("rc=abr"), std::string::npos);
}

TEST_F(RenderProgramTest, StandardOutputCarriesTheDataAndStderrTheMessages)
{
    pid_t pid = StartProgram({"--assets", assets, "--fps", "30", "--from", "0.5", "--to", "1.5", "--wav", "-"},
                             out + "/stderr.txt", {}, out + "/stdout.wav");
    ASSERT_EQ(WaitStatus(pid), 0) << ReadWholeFile(out + "/stderr.txt");
    const std::string wav = ReadWholeFile(out + "/stdout.wav");
    // A 44-byte header is followed by one second of 44 100 samples of four bytes, 176 444 bytes in
    // total. The exact size also shows that no message was mixed into the data.
    ASSERT_EQ(wav.size(), 44u + 44100u * 4u);
    // Bytes 40 to 43 hold the data size, low byte first: 0x0002B110 is 176 400.
    EXPECT_EQ(wav.substr(40, 4), std::string("\x10\xB1\x02\x00", 4)); // data size 176 400
    EXPECT_NE(ReadWholeFile(out + "/stderr.txt").find("30 captured"), std::string::npos);
    // Standard output that is a file takes even a container that seeks back.
    pid = StartProgram({"--assets", assets, "--fps", "10", "--from", "1", "--to", "2", "--video", "-",
                        "--video-format", "mp4"},
                       out + "/stderr.txt", {}, out + "/stdout.mp4");
    ASSERT_EQ(WaitStatus(pid), 0) << ReadWholeFile(out + "/stderr.txt");
    EXPECT_EQ(Probe(out + "/stdout.mp4", "v", "nb_read_frames"), "10");
    EXPECT_EQ(Probe(out + "/stdout.mp4", "a", "codec_type"), "audio");
    // And a pipe takes a container that streams.
    const std::string command = std::string(VORLAK_RENDER_PROGRAM) + " --assets '" + assets +
                                "' --fps 10 --from 1 --to 2 --video - --video-format matroska 2>'" + out + "/stderr.txt'";
    // The command runs through a shell, which sends stderr to a file, so the pipe carries the
    // video alone.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string video;
    char buffer[65536];
    // The pipe is read to its end before pclose, otherwise the program could not finish writing.
    // The count is passed to append because the data contains NUL bytes.
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        video.append(buffer, count);
    EXPECT_EQ(pclose(pipe), 0) << ReadWholeFile(out + "/stderr.txt");
    ASSERT_TRUE(WriteTextFile(out + "/piped.mkv", video));
    EXPECT_EQ(Probe(out + "/piped.mkv", "v", "nb_read_frames"), "10");
}

TEST_F(RenderProgramTest, WavIsTheMusicOfTheIntervalSampleAligned)
{
    const ProgramRun run = Render({"--fps", "30", "--from", "0.5", "--to", "1.5", "--wav", out + "/part.wav"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string wav = ReadWholeFile(out + "/part.wav");
    ASSERT_EQ(wav.size(), 44u + 44100u * 4u);
    TestMp3Options options;
    // The tone has to be as long as the fixture's music for its samples to match by index.
    options.seconds = 3.0;
    const std::vector<int16_t> tone = TestTone(options);
    // The decoded music lines up with the tone from 0.5 s best at no offset at all.
    auto error = [&](int offset) {
        double sum = 0;
        for (size_t i = 0; i < 44100 * 2; ++i) {
            // Samples are 16 bits, low byte first. The casts to uint8_t stop a negative char from
            // overwriting the high byte through sign extension.
            const int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(wav[44 + 2 * i]) |
                                                        (static_cast<uint8_t>(wav[45 + 2 * i]) << 8));
            // The interval starts at 0.5 s, or 22 050 samples of two channels. The offset counts
            // whole stereo samples, so left is compared with left; even at -3 the index starts at
            // 44 094.
            sum += std::abs(static_cast<double>(sample) - tone[static_cast<size_t>(22050 * 2 + offset * 2) + i]);
        }
        return sum / (44100 * 2);
    };
    const double aligned = error(0);
    // MP3 is lossy, so the mean error need not be zero, only below 5 % of the tone's amplitude.
    EXPECT_LT(aligned, 0.05 * options.amplitude);
    // Every neighbouring offset must fit worse, so a start that is off by a single sample, about
    // 23 microseconds, fails.
    for (int offset : {-3, -2, -1, 1, 2, 3})
        EXPECT_LT(aligned, error(offset)) << offset;
}

// The shot goes to the current folder, as the show's does; the asset folder may be
// read-only (an installed set).
TEST_F(RenderProgramTest, ShotAtHoldsUpForOneFrameAndTheShowWritesItsShot)
{
    const std::string previous = EnterFolder(out);
    const ProgramRun run = Render({"--fps", "10", "--shot-at", "1", "--to", "2"});
    LeaveFolder(previous);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(ReadWholeFile(out + "/shot.tga").size(), 921618u);
    EXPECT_FALSE(std::filesystem::exists(assets + "/shot.tga"));
    EXPECT_NE(run.errors.find("the still of frame 10 (0:01.00) in " + out + "/shot.tga"), std::string::npos)
        << run.errors;
}

TEST_F(RenderProgramTest, MissingFfmpegSaysWhichPackageProvidesIt)
{
    // The given environment replaces the inherited one entirely, and its PATH names the output
    // folder, which holds no ffmpeg. The renderer itself still starts because it is launched by
    // path.
    const ProgramRun run = Render({"--video", out + "/clip.mp4"}, {"PATH=" + out});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("Debian package \"ffmpeg\""), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out + "/clip.mp4"));
}

TEST_F(RenderProgramTest, InterruptBeforeTheIntervalLeavesNoVideo)
{
    const pid_t pid = StartProgram({"--assets", assets, "--from", "4400u", "--video", out + "/late.mp4"},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // Past the checks: the folder of the chunks is made.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out + "/late.mp4.vorlak-render-tmp/chunks"); }));
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 1);
    EXPECT_NE(ReadWholeFile(out + "/stderr.txt").find("no frame was captured"), std::string::npos);
    EXPECT_EQ(CountFiles(out), 1u); // stderr.txt only
}

// A signal to send and the status expected after it, 128 plus the signal's number: 130 for SIGINT
// (2) and 143 for SIGTERM (15). The program exits with it after finishing its outputs.
struct SignalCase {
    int signal;
    int status;
};

class RenderSignalTest : public RenderProgramTest, public ::testing::WithParamInterface<SignalCase> {};

// The run stops at the next frame and finishes what it captured: every PNG whole, and
// a video of exactly those frames with its music; no worker or encoder is left.
TEST_P(RenderSignalTest, FinishesEveryOutputWithTheSignalsStatus)
{
    const std::string frames = out + "/frames";
    const pid_t pid = StartProgram({"--assets", assets, "--fps", "30", "--frames", frames, "--video",
                                    out + "/cut.mp4"},
                                   out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // The first twenty frames, in order (the workers of --jobs write theirs side by side).
    EXPECT_TRUE(WaitFor([&] { return std::filesystem::exists(FramePath(frames, 19)); }));
    kill(pid, GetParam().signal);
    EXPECT_EQ(WaitStatus(pid), GetParam().status) << ReadWholeFile(out + "/stderr.txt");
    EXPECT_FALSE(SomeProcessNames(out)) << "a process the run started is left";
    const size_t written = CountFiles(frames);
    EXPECT_GE(written, 20u);
    for (uint64_t frame = 0; frame < written; ++frame)
        EXPECT_FALSE(LoadFramePng(FramePath(frames, frame)).empty()) << frame;
    EXPECT_EQ(Probe(out + "/cut.mp4", "v", "nb_read_frames"), std::to_string(written));
    EXPECT_EQ(Probe(out + "/cut.mp4", "a", "codec_type"), "audio");
    EXPECT_EQ(CountFiles(out), 3u) << "frames, cut.mp4, stderr.txt";
}

INSTANTIATE_TEST_SUITE_P(Signals, RenderSignalTest,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<SignalCase>& param) {
                             // The name becomes part of the test's name, where only letters,
                             // digits and underscores are allowed.
                             return std::string(param.param.signal == SIGINT ? "Interrupt" : "Terminate");
                         });

TEST_F(RenderProgramTest, KilledRunLeavesOnlyItsTemporaryFolderWhichTheNextRunRemoves)
{
    const std::string video = out + "/k.mp4";
    const std::string temporary = video + ".vorlak-render-tmp";
    const pid_t pid = StartProgram({"--assets", assets, "--fps", "30", "--video", video}, out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // Well into the run: a chunk is finished and others are being encoded.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(temporary + "/chunks/chunk-0001/chunk.txt"); }));
    kill(pid, SIGKILL);
    EXPECT_EQ(WaitStatus(pid), 128 + SIGKILL);
    // The workers die with the renderer; their orphaned encoders see their input end and
    // finish into the temporary folder.
    EXPECT_TRUE(WaitFor([&] { return !SomeProcessNames(temporary); }, std::chrono::seconds(30)));
    std::filesystem::remove(out + "/stderr.txt");
    EXPECT_EQ(CountFiles(out), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(temporary));
    const ProgramRun again = Render({"--fps", "10", "--from", "1", "--to", "2", "--video", video});
    ASSERT_EQ(again.status, 0) << again.errors;
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(Probe(video, "v", "nb_read_frames"), "10");
    EXPECT_EQ(CountFiles(out), 2u) << "k.mp4, stderr.txt";
}

} // namespace
