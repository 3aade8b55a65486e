// What vorlak-render leaves behind, held by content: the video's colours as a player
// shows them, lossless video against the PNG frames, the index of web files, the exact
// NTSC rates, and outputs that fail (a full disk, a read-only folder) absent at their
// names, each with one line naming the file and the reason.
#include "render_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The frames of a video decoded to RGB by ffmpeg, top row first, all in one buffer;
// filter (such as "scale=in_color_matrix=bt709") chooses the conversion when given.
std::string DecodeVideo(const std::string& path, const std::string& filter = "")
{
    const std::string command = "ffmpeg -v error -i '" + path + "'" + (filter.empty() ? "" : " -vf " + filter) +
                                " -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string frames;
    char buffer[1 << 16];
    for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        frames.append(buffer, count);
    pclose(pipe);
    return frames;
}

// The captured frames' PNGs one after the other, as DecodeVideo lays out a video.
std::string PngFrames(const std::string& folder, uint64_t first, uint64_t count, int* width, int* height)
{
    std::string frames;
    for (uint64_t frame = first; frame < first + count; ++frame) {
        const std::vector<uint8_t> rgb = LoadPng(FramePath(folder, frame), width, height);
        frames.append(rgb.begin(), rgb.end());
    }
    return frames;
}

// The mean difference per channel between a frame and its decoded picture over the
// 8x8 blocks of one saturated colour in the frame (patches a viewer sees as one colour);
// how many there were in *blocks.
double PatchError(const std::string& frame, const std::string& decoded, int width, int height, int* blocks)
{
    double error = 0;
    *blocks = 0;
    auto at = [&](const std::string& rgb, int x, int y, int c) {
        return static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * width + x) * 3 + c]);
    };
    for (int top = 0; top + 8 <= height; top += 8) {
        for (int left = 0; left + 8 <= width; left += 8) {
            bool flat = true;
            for (int i = 0; i < 64 && flat; ++i)
                for (int c = 0; c < 3; ++c)
                    flat = flat && at(frame, left + i % 8, top + i / 8, c) == at(frame, left, top, c);
            const int r = at(frame, left, top, 0), g = at(frame, left, top, 1), b = at(frame, left, top, 2);
            if (!flat || std::max({r, g, b}) - std::min({r, g, b}) <= 20)
                continue;
            ++*blocks;
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int i = 0; i < 64; ++i)
                    sum += at(decoded, left + i % 8, top + i / 8, c);
                error += std::abs(sum / 64 - at(frame, left, top, c)) / 3;
            }
        }
    }
    return *blocks > 0 ? error / *blocks : 0;
}

// The top-level boxes of an MP4 or QuickTime file in order: "ftyp moov mdat".
std::string TopBoxes(const std::string& file)
{
    std::string boxes;
    for (size_t at = 0; at + 8 <= file.size();) {
        uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<uint8_t>(file[at + i]);
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | static_cast<uint8_t>(file[at + i]);
        }
        const std::string type = file.substr(at + 4, 4);
        if (type != "free" && type != "wide")
            boxes += (boxes.empty() ? "" : " ") + type;
        if (size < 8)
            break;
        at += size;
    }
    return boxes;
}

std::string ColourTags(const std::string& video)
{
    return Probe(video, "v", "color_space") + " " + Probe(video, "v", "color_primaries") + " " +
           Probe(video, "v", "color_transfer") + " " + Probe(video, "v", "color_range");
}

// A folder of its own file system: a small tmpfs (so a run fills it), or one mounted
// read-only. Needs root; Mounted() says whether it could be made.
class SmallDisk {
public:
    SmallDisk(const std::string& path, size_t bytes, bool readOnly) : path_(path)
    {
        fs::create_directories(path);
        const std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", path.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount2(path_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string path_;
    bool mounted_ = false;
};

// What a case's check gets: the output folder, the run and its stderr.
struct Outcome {
    std::string out;
    ProgramRun run;
};

struct OutputCase {
    const char* name;
    std::vector<std::string> args; // OUT/ stands for the output folder
    int status;
    const char* lastLine;          // what stderr's last line says
    std::function<void(const Outcome&)> check;
    size_t diskBytes = 0;          // a tmpfs of that size at OUT/disk, which the args name
    bool readOnlyDisk = false;
    std::function<void(const std::string& out)> prepare = nullptr; // what the folder holds before
    const char* folder = nullptr;  // the current folder of the run (where stills go)
};

// The TGA's pixels as RGB, top row first, as LoadPng gives a PNG's.
std::vector<uint8_t> TgaPixels(const std::string& path, int* width, int* height)
{
    const std::string file = ReadWholeFile(path);
    if (file.size() < 18)
        return {};
    *width = static_cast<uint8_t>(file[12]) | static_cast<uint8_t>(file[13]) << 8;
    *height = static_cast<uint8_t>(file[14]) | static_cast<uint8_t>(file[15]) << 8;
    const size_t row = static_cast<size_t>(*width) * 3;
    if (file.size() != 18 + row * *height)
        return {};
    std::vector<uint8_t> rgb(row * *height);
    for (int y = 0; y < *height; ++y) {
        for (size_t x = 0; x < row; x += 3) {
            const size_t from = 18 + static_cast<size_t>(*height - 1 - y) * row + x;
            const size_t to = static_cast<size_t>(y) * row + x;
            rgb[to] = static_cast<uint8_t>(file[from + 2]);
            rgb[to + 1] = static_cast<uint8_t>(file[from + 1]);
            rgb[to + 2] = static_cast<uint8_t>(file[from]);
        }
    }
    return rgb;
}

// The still holds the same pixels as the PNG of its frame.
void ExpectStillOfFrame(const Outcome& outcome, const std::string& still, uint64_t frame)
{
    int width = 0, height = 0, pngWidth = 0, pngHeight = 0;
    const std::vector<uint8_t> pixels = TgaPixels(outcome.out + "/" + still, &width, &height);
    const std::vector<uint8_t> png = LoadPng(FramePath(outcome.out + "/f", frame), &pngWidth, &pngHeight);
    ASSERT_FALSE(png.empty()) << frame;
    EXPECT_EQ(width, pngWidth);
    EXPECT_EQ(height, pngHeight);
    EXPECT_TRUE(pixels == png) << still << " is not frame " << frame;
    EXPECT_NE(outcome.run.errors.find("the still of frame " + std::to_string(frame) + " "), std::string::npos);
}

// A frame file left by an earlier run, and a file beside it that is not a frame.
void LeaveOldFrames(const std::string& out)
{
    fs::create_directories(out + "/f");
    WriteTextFile(out + "/f/frame-000001.png", "an old frame");
    WriteTextFile(out + "/f/notes.txt", "the user's");
}

// A WAV, a storyboard and a scene log named through symbolic links to files elsewhere.
void LinkOutputs(const std::string& out)
{
    fs::create_directories(out + "/real");
    for (const char* name : {"a.wav", "b.png", "log.txt"}) {
        WriteTextFile(out + "/real/" + name, "older");
        fs::create_symlink(out + "/real/" + name, out + "/" + name);
    }
}

// The video's colour tags as ffprobe reads them, and its flat colour patches as a player
// decodes them by those tags, within 2 levels of the PNG frame; decoded with the other
// matrix they are well off, so the check tells the two apart.
void ExpectColoursOf(const Outcome& outcome, const std::string& tags, const std::string& matrix,
                     const std::string& otherMatrix, const std::string& name = "v.mp4")
{
    const std::string video = outcome.out + "/" + name;
    EXPECT_EQ(ColourTags(video), tags);
    int width = 0, height = 0;
    const std::string frame = PngFrames(outcome.out + "/f", 200, 1, &width, &height);
    const std::string decoded = DecodeVideo(video, "scale=in_color_matrix=" + matrix + ":in_range=tv");
    const std::string other = DecodeVideo(video, "scale=in_color_matrix=" + otherMatrix + ":in_range=tv");
    ASSERT_GE(decoded.size(), frame.size());
    ASSERT_GE(other.size(), frame.size());
    int blocks = 0;
    EXPECT_LT(PatchError(frame, decoded, width, height, &blocks), 2.0);
    EXPECT_GT(blocks, 20);
    EXPECT_GT(PatchError(frame, other, width, height, &blocks), 3.0);
    // Decoded without saying how, as players do, it reads the tags.
    EXPECT_EQ(DecodeVideo(video).substr(0, frame.size()), decoded.substr(0, frame.size()));
}

void ExpectLossless(const Outcome& outcome)
{
    int width = 0, height = 0;
    const std::string frames = PngFrames(outcome.out + "/f", 200, 3, &width, &height);
    ASSERT_EQ(frames.size(), 3u * 1280 * 720 * 3);
    EXPECT_TRUE(DecodeVideo(outcome.out + "/v.mkv") == frames) << "decoded frames differ from the PNGs";
    EXPECT_EQ(ColourTags(outcome.out + "/v.mkv"), "gbr bt709 iec61966-2-1 pc");
}

// Only stderr.txt in the folder (and the disk's mount point, empty).
void ExpectNothingLeft(const Outcome& outcome)
{
    std::map<std::string, std::string> left = FolderContents(outcome.out);
    left.erase("stderr.txt");
    if (left.count("disk") && left["disk"] == "<folder>")
        left.erase("disk");
    EXPECT_TRUE(left.empty()) << left.begin()->first;
}

const std::vector<std::string> kInterval = {"--fps", "10", "--from", "20", "--to", "20.3", "--jobs", "1"};

std::vector<std::string> With(std::vector<std::string> args)
{
    args.insert(args.begin(), kInterval.begin(), kInterval.end());
    return args;
}

const OutputCase kOutputCases[] = {
    {"HdIsBt709", With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mp4"}), 0, "3 captured",
     [](const Outcome& o) { ExpectColoursOf(o, "bt709 bt709 bt709 tv", "bt709", "bt601"); }},
    {"SdIsBt601", With({"--frames", "OUT/f", "--video", "OUT/v.mp4"}), 0, "3 captured",
     [](const Outcome& o) { ExpectColoursOf(o, "smpte170m smpte170m smpte170m tv", "bt601", "bt709"); }},
    // A YUV pixel format asked for is converted into with the same matrix and tags, even
    // by a codec that would keep RGB.
    {"TenBitSdIsBt601", With({"--frames", "OUT/f", "--video", "OUT/v.mp4", "--ffmpeg-args", "-pix_fmt yuv420p10le"}), 0,
     "3 captured",
     [](const Outcome& o) {
         EXPECT_EQ(Probe(o.out + "/v.mp4", "v", "pix_fmt"), "yuv420p10le");
         ExpectColoursOf(o, "smpte170m smpte170m smpte170m tv", "bt601", "bt709");
     }},
    {"Ffv1InYuvIsBt709",
     With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "ffv1", "--ffmpeg-args",
           "-pix_fmt yuv444p"}),
     0, "3 captured",
     [](const Outcome& o) {
         EXPECT_EQ(Probe(o.out + "/v.mkv", "v", "pix_fmt"), "yuv444p");
         ExpectColoursOf(o, "bt709 bt709 bt709 tv", "bt709", "bt601", "v.mkv");
     }},
    {"Ffv1IsLossless", With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "ffv1"}),
     0, "3 captured", ExpectLossless},
    {"UtvideoIsLossless",
     With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "utvideo"}), 0,
     "3 captured", ExpectLossless},
    {"PngIsLossless", With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "png"}),
     0, "3 captured", ExpectLossless},
    {"X264AtQualityZeroIsLossless",
     With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "libx264", "--crf", "0"}),
     0, "3 captured", ExpectLossless},
    {"X265AtQualityZeroIsLossless",
     With({"--size", "1280x720", "--frames", "OUT/f", "--video", "OUT/v.mkv", "--video-codec", "libx265", "--crf", "0"}),
     0, "3 captured", ExpectLossless},
    {"Mp4HasItsIndexAtTheFront", With({"--video", "OUT/v.mp4"}), 0, "3 captured",
     [](const Outcome& o) { EXPECT_EQ(TopBoxes(ReadWholeFile(o.out + "/v.mp4")), "ftyp moov mdat"); }},
    {"MovHasItsIndexAtTheFront", With({"--video", "OUT/v.mov"}), 0, "3 captured",
     [](const Outcome& o) { EXPECT_EQ(TopBoxes(ReadWholeFile(o.out + "/v.mov")), "ftyp moov mdat"); }},
    {"NtscRateIsExact", {"--fps", "29.97", "--from", "1", "--to", "2", "--video", "OUT/v.mkv", "--jobs", "1"}, 0,
     "at 30000/1001 fps",
     [](const Outcome& o) {
         EXPECT_EQ(Probe(o.out + "/v.mkv", "v", "r_frame_rate"), "30000/1001");
         // Frames 30 to 59 are presented from 1.001 s to 1.968 s.
         EXPECT_EQ(Probe(o.out + "/v.mkv", "v", "nb_read_frames"), "30");
     }},
    {"LoweredSamplesAreSaidOnce",
     {"--fps", "5", "--from", "1355u", "--to", "1370u", "--size", "1280x720", "--msaa", "8", "--jobs", "3", "--frames",
      "OUT/f"},
     0, "4 samples per pixel (8 asked; the renderer offers 4)",
     [](const Outcome& o) { EXPECT_EQ(o.run.errors.find("samples asked"), std::string::npos) << o.run.errors; }},
    // A disk that fills: the run fails naming the file and the reason, and leaves nothing.
    {"VideoOnAFullDisk",
     {"--fps", "30", "--from", "20", "--to", "40", "--size", "1280x720", "--video", "OUT/disk/v.mkv", "--jobs", "1"}, 1,
     "cannot write OUT/disk/v.mkv: No space left on device", ExpectNothingLeft, 256 << 10},
    {"WavOnAFullDisk", {"--fps", "30", "--from", "20", "--to", "40", "--wav", "OUT/disk/a.wav", "--jobs", "1"}, 1,
     "cannot write OUT/disk/a.wav: No space left on device", ExpectNothingLeft, 1 << 20},
    {"StoryboardOnAFullDisk", {"--fps", "10", "--storyboard", "OUT/disk/b.png", "--jobs", "1"}, 1,
     "cannot write OUT/disk/b.png: No space left on device", ExpectNothingLeft, 64 << 10},
    {"FrameOnAFullDisk", {"--fps", "10", "--from", "20", "--to", "40", "--frames", "OUT/disk/f", "--jobs", "1"}, 1,
     ": No space left on device",
     [](const Outcome& o) {
         // The frames written before the disk filled are whole; the one that failed is named.
         const std::string line = o.run.errors.substr(o.run.errors.rfind("cannot write "));
         EXPECT_EQ(line.rfind("cannot write " + o.out + "/disk/f/frame-000", 0), 0u) << line;
         for (const auto& [name, bytes] : FolderContents(o.out + "/disk/f")) {
             int width = 0, height = 0;
             EXPECT_FALSE(LoadPng(o.out + "/disk/f/" + name, &width, &height).empty()) << name;
         }
     },
     1 << 20},
    {"ReadOnlyFolder", {"--fps", "10", "--from", "20", "--to", "21", "--video", "OUT/disk/v.mp4"}, 2,
     "cannot write --video \"OUT/disk/v.mp4\": Read-only file system", ExpectNothingLeft, 1 << 20, true},
    // Stills: the frame captured at the moment, one file each, on any number of jobs.
    {"StillIsTheFrameOfItsMoment", With({"--size", "1280x720", "--frames", "OUT/f", "--shot-at", "20.1"}), 0,
     "the still of frame 201 (0:20.10) in OUT/shot.tga", [](const Outcome& o) { ExpectStillOfFrame(o, "shot.tga", 201); },
     0, false, nullptr, "OUT"},
    {"SeveralStillsOnSeveralJobs",
     {"--fps", "10", "--from", "20", "--to", "24", "--chunk", "1", "--jobs", "3", "--frames", "OUT/f", "--shot-at",
      "23.5", "--shot-at", "20.55"},
     0, "the still of frame 206 (0:20.60) in OUT/shot-000206.tga; the still of frame 235 (0:23.50) in OUT/shot-000235.tga",
     [](const Outcome& o) {
         ExpectStillOfFrame(o, "shot-000206.tga", 206);
         ExpectStillOfFrame(o, "shot-000235.tga", 235);
         EXPECT_FALSE(fs::exists(o.out + "/shot.tga"));
     },
     0, false, nullptr, "OUT"},
    {"StillOnAFullDiskLeavesTheOldOne", {"--fps", "10", "--shot-at", "20"}, 1,
     "cannot write OUT/disk/shot.tga: No space left on device",
     [](const Outcome& o) {
         EXPECT_EQ(ReadWholeFile(o.out + "/disk/shot.tga"), "an older still");
         EXPECT_EQ(CountFiles(o.out + "/disk"), 1u);
     },
     64 << 10, false, [](const std::string& out) { WriteTextFile(out + "/disk/shot.tga", "an older still"); },
     "OUT/disk"},
    // One output failing leaves the others of the run absent too: none is cut short.
    {"FailedFrameLeavesNoVideoNorWav",
     {"--fps", "10", "--from", "20", "--to", "40", "--size", "1280x720", "--video", "OUT/v.mkv", "--wav", "OUT/a.wav",
      "--frames", "OUT/disk/f", "--jobs", "1"},
     1, ": No space left on device",
     [](const Outcome& o) {
         EXPECT_FALSE(fs::exists(o.out + "/v.mkv"));
         EXPECT_FALSE(fs::exists(o.out + "/a.wav"));
         for (const auto& [name, bytes] : FolderContents(o.out + "/disk/f")) {
             int width = 0, height = 0;
             EXPECT_FALSE(LoadPng(o.out + "/disk/f/" + name, &width, &height).empty()) << name;
         }
     },
     1 << 20},
    // Frame files in the --frames folder are another run's: refused, or replaced with --force.
    {"FramesOfAnotherRun", With({"--frames", "OUT/f"}), 2,
     "--frames: \"OUT/f\" holds frames of another run; --force replaces them",
     [](const Outcome& o) {
         EXPECT_EQ(ReadWholeFile(o.out + "/f/frame-000001.png"), "an old frame");
         EXPECT_EQ(CountFiles(o.out + "/f"), 2u);
     },
     0, false, LeaveOldFrames},
    {"ForceReplacesTheFramesOfAnotherRun", With({"--frames", "OUT/f", "--force"}), 0, "3 captured",
     [](const Outcome& o) {
         EXPECT_FALSE(fs::exists(o.out + "/f/frame-000001.png"));
         EXPECT_EQ(ReadWholeFile(o.out + "/f/notes.txt"), "the user's");
         EXPECT_EQ(CountFiles(o.out + "/f"), 4u);
     },
     0, false, LeaveOldFrames},
    // Through a symbolic link the target is written; the link stays.
    {"OutputsThroughSymbolicLinks",
     With({"--wav", "OUT/a.wav", "--storyboard", "OUT/b.png", "--every", "0.1", "--scene-log", "OUT/log.txt"}), 0,
     "3 captured",
     [](const Outcome& o) {
         for (const char* name : {"a.wav", "b.png", "log.txt"})
             EXPECT_TRUE(fs::is_symlink(o.out + "/" + name)) << name;
         EXPECT_EQ(ReadWholeFile(o.out + "/real/a.wav").substr(0, 4), "RIFF");
         EXPECT_EQ(ReadWholeFile(o.out + "/real/b.png").substr(1, 3), "PNG");
         EXPECT_EQ(ReadWholeFile(o.out + "/real/log.txt").substr(0, 6), "scene ");
     },
     0, false, LinkOutputs},
};

void PrintTo(const OutputCase& test, std::ostream* os)
{
    *os << test.name;
}

class RenderOutputTest : public RenderProgramTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(RenderOutputTest, StatusLastLineAndOutputs)
{
    const OutputCase& test = GetParam();
    std::unique_ptr<SmallDisk> disk;
    if (test.diskBytes > 0) {
        disk = std::make_unique<SmallDisk>(out + "/disk", test.diskBytes, test.readOnlyDisk);
        if (!disk->Mounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    if (test.prepare)
        test.prepare(out);
    auto expand = [&](std::string text) {
        for (size_t at; (at = text.find("OUT")) != std::string::npos;)
            text.replace(at, 3, out);
        return text;
    };
    std::vector<std::string> args;
    for (const std::string& arg : test.args)
        args.push_back(expand(arg));
    const std::string previous = test.folder ? EnterFolder(expand(test.folder)) : "";
    const Outcome outcome = {out, Render(args)};
    LeaveFolder(previous);
    EXPECT_EQ(outcome.run.status, test.status) << outcome.run.errors;
    std::string errors = outcome.run.errors;
    while (!errors.empty() && errors.back() == '\n')
        errors.pop_back();
    const std::string last = errors.substr(errors.rfind('\n') == std::string::npos ? 0 : errors.rfind('\n') + 1);
    EXPECT_NE(last.find(expand(test.lastLine)), std::string::npos) << outcome.run.errors;
    // One line for the summary and at most one more for the failure: no library's own.
    EXPECT_LE(std::count(outcome.run.errors.begin(), outcome.run.errors.end(), '\n'), test.status == 0 ? 1 : 2)
        << outcome.run.errors;
    if (test.check)
        test.check(outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderOutputTest, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& param) { return std::string(param.param.name); });

// Frames run unseen skip their drawing, so they must leave the GL as drawing them would:
// stills after minutes of them, in three scenes and on several workers, are the frames
// of a run that drew every frame.
TEST_F(RenderProgramTest, StillsAfterFramesRunUnseenAreTheFramesOfARunThatDrewThemAll)
{
    // The show's own meshes: the skipped lists' lasting effects show with them.
    auto renderShow = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"--assets", VORLAK_SHOW_FOLDER, "--fps", "10", "--size", "320x240"});
        const std::string errors = out + "/stderr.txt";
        return ProgramRun{WaitStatus(StartProgram(args, errors)), ReadWholeFile(errors)};
    };
    const ProgramRun drawn = renderShow({"--to", "4:00.5", "--frames", out + "/f", "--jobs", "1"});
    ASSERT_EQ(drawn.status, 0) << drawn.errors;
    const std::string previous = EnterFolder(out);
    const ProgramRun stills = renderShow({"--shot-at", "1:30", "--shot-at", "2:49", "--shot-at", "4:00"});
    LeaveFolder(previous);
    ASSERT_EQ(stills.status, 0) << stills.errors;
    EXPECT_NE(stills.errors.find("run through unseen"), std::string::npos) << stills.errors;
    for (const uint64_t frame : {900u, 1690u, 2400u}) {
        char name[32];
        std::snprintf(name, sizeof name, "shot-%06llu.tga", static_cast<unsigned long long>(frame));
        ExpectStillOfFrame(Outcome{out, stills}, name, frame);
    }
}

// A run that cannot finish (its video goes into a pipe nobody reads) ignores the first
// Ctrl+C while it waits; the second ends it at once, with the ffmpeg blocked on the
// pipe, and its temporary folder goes too.
TEST_F(RenderProgramTest, SecondInterruptEndsTheRunItsFfmpegAndItsTemporaryFolder)
{
    const std::string fifo = out + "/unread.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opened for reading first, so that the program's opening it for writing goes through.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t pid = StartProgram({"--assets", assets, "--fps", "30", "--size", "1280x720", "--video", "-",
                                    "--video-format", "nut", "--wav", out + "/a.wav", "--jobs", "1"},
                                   out + "/stderr.txt", {}, fifo);
    ASSERT_GT(pid, 0);
    const std::string temporary = out + "/a.wav.vorlak-render-tmp";
    // Well into the run, the pipe full: the WAV grows no more.
    uintmax_t size = 0, before = 1;
    ASSERT_TRUE(WaitFor([&] {
        std::error_code ignored;
        before = size;
        size = fs::file_size(temporary + "/music.wav", ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return size != static_cast<uintmax_t>(-1) && size > 44 && size == before;
    }));
    kill(pid, SIGINT);
    // The run stops and joins what it drew: the join's ffmpeg, which names its list of
    // chunks, is stuck on the pipe.
    ASSERT_TRUE(WaitFor([&] { return SomeProcessNames(temporary + "/chunks.ffconcat"); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(fs::is_directory(temporary)) << "the first Ctrl+C waits for the pipe";
    kill(pid, SIGINT);
    EXPECT_EQ(WaitStatus(pid), 128 + SIGINT);
    // Checked before the pipe's reader goes, which would end a stray ffmpeg by itself.
    EXPECT_FALSE(SomeProcessNames(out)) << "a process the run started is left";
    close(reader);
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_FALSE(fs::exists(out + "/a.wav"));
}

// Stopped with Ctrl+C, a storyboard holds the tiles from the first up to the first one
// missing, each as the whole run draws it, on a sheet sized for just those.
TEST_F(RenderProgramTest, InterruptedStoryboardEndsAtTheFirstMissingTile)
{
    const std::vector<std::string> args = {"--fps", "10", "--every", "1", "--jobs", "1", "--chunk", "1"};
    std::vector<std::string> whole = args;
    whole.insert(whole.end(), {"--storyboard", out + "/whole.png"});
    ASSERT_EQ(Render(whole).status, 0);
    int width = 0, height = 0;
    const std::vector<uint8_t> reference = LoadPng(out + "/whole.png", &width, &height);
    ASSERT_EQ(width, 12 + 6 * 330 - 10 + 12);
    const int referenceWidth = width;
    std::vector<std::string> cut = {"--assets", assets};
    cut.insert(cut.end(), args.begin(), args.end());
    cut.insert(cut.end(), {"--storyboard", out + "/cut.png"});
    const pid_t pid = StartProgram(cut, out + "/stderr.txt");
    ASSERT_GT(pid, 0);
    // Some chunks finished, most not yet.
    const std::string chunks = out + "/cut.png.vorlak-render-tmp/chunks";
    ASSERT_TRUE(WaitFor([&] {
        std::error_code ignored;
        int finished = 0;
        for (const auto& entry : fs::directory_iterator(chunks, ignored))
            finished += entry.path().filename().string().find(".tmp") == std::string::npos;
        return finished >= 2;
    }));
    kill(pid, SIGINT);
    ASSERT_EQ(WaitStatus(pid), 130);
    const std::string errors = ReadWholeFile(out + "/stderr.txt");
    unsigned held = 0, all = 0;
    const size_t at = errors.find(" storyboard tiles");
    ASSERT_NE(at, std::string::npos) << errors;
    ASSERT_EQ(std::sscanf(errors.c_str() + errors.rfind(", ", at) + 2, "%u of %u", &held, &all), 2) << errors;
    ASSERT_GT(held, 0u);
    ASSERT_LT(held, all) << "stopped too late to show anything";
    const std::vector<uint8_t> sheet = LoadPng(out + "/cut.png", &width, &height);
    const unsigned rows = (held + 5) / 6, columns = std::min(held, 6u);
    ASSERT_EQ(width, static_cast<int>(12 + columns * 330 - 10 + 12));
    ASSERT_EQ(height, static_cast<int>(12 + rows * 192 - 10 + 12));
    // Every held tile with its caption as the whole run has it; the rest of the last row
    // empty.
    for (unsigned tile = 0; tile < rows * columns; ++tile) {
        const int left = 12 + static_cast<int>(tile % 6) * 330, top = 12 + static_cast<int>(tile / 6) * 192;
        size_t differing = 0, marked = 0;
        for (int y = top; y < top + 182; ++y) {
            for (int x = left * 3; x < (left + 320) * 3; ++x) {
                const uint8_t got = sheet[static_cast<size_t>(y) * width * 3 + x];
                differing += got != reference[static_cast<size_t>(y) * referenceWidth * 3 + x];
                marked += got != 24;
            }
        }
        if (tile < held)
            EXPECT_EQ(differing, 0u) << "tile " << tile;
        else
            EXPECT_EQ(marked, 0u) << "slot " << tile << " should be empty";
    }
}

// With --verbose, ffmpeg's own lines come through as well.
TEST_F(RenderProgramTest, VerboseLetsFfmpegSpeak)
{
    SmallDisk disk(out + "/disk", 256 << 10, false);
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const ProgramRun run = Render({"--verbose", "--fps", "30", "--from", "20", "--to", "40", "--size", "1280x720", "--video",
                                   out + "/disk/v.mkv", "--jobs", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_GT(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors;
    EXPECT_NE(run.errors.find("cannot write " + out + "/disk/v.mkv: "), std::string::npos) << run.errors;
}

} // namespace
