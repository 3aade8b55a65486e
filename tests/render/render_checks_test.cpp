// vorlak-render refusing before any work: broken asset folders, clashing and
// out-of-range options, and containers that cannot hold what is asked, each in one line
// with its status, and nothing written or changed.
#include "render_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

// Runs the renderer with argument lists it must refuse and checks the exit status, the error text
// and both folders afterwards. Each row of kRefusals becomes one test: its fault, if it has one,
// is put into the asset folder, both folders are recorded, and only then does the program run, so
// the fault itself never counts as a change. Two further tests show where the checks give way:
// music that is not recorded is not checked, and --lenient turns file faults into warnings.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args; // OUT/ and ASSETS/ stand for the two folders
    int status;
    // Searched for as a fragment of the error output, so a row can leave out the folder's path,
    // which the test does not know in advance.
    const char* message;
    std::function<void(const std::string& assets)> spoil; // the asset folder's fault, if any
};

// A path that was not there makes std::filesystem::remove return false, which is dropped here; a
// misspelt name in a row shows up only as an error message that does not match.
void Remove(const std::string& path)
{
    std::filesystem::remove(path);
}

// The fixed seed gives the same bytes on every run, so a row can expect the fault to be found at
// one particular chunk.
std::string NoiseBytes(size_t count)
{
    std::string bytes(count, '\0');
    uint32_t state = 2024;
    for (char& c : bytes) {
        // Unsigned arithmetic wraps at 32 bits by definition. The first step from 2024 leaves the
        // state at 87935527, whose top byte is 5.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after very few
        // steps: the lowest one merely alternates.
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

// Rewrites only the face count and leaves the rest of the mesh text as it is, so the count is the
// single fault.
std::string WithoutFaces(int mesh)
{
    std::string text = TestAseText(mesh);
    // The test mesh must declare exactly 12 faces in this spelling. If it stops doing so, find
    // returns npos and replace throws std::out_of_range, rather than letting an unspoiled mesh
    // through.
    const size_t at = text.find("*MESH_NUMFACES 12");
    // 17 is the length of the text searched for, "*MESH_NUMFACES 12"; change both together.
    return text.replace(at, 17, "*MESH_NUMFACES 0");
}

// RenderProgramTest is already a test fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in ::testing::Test a second time.
class RenderRefusalTest : public RenderProgramTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusalTest, NamesTheProblemInOneLineAndWritesNothing)
{
    const RefusalCase& refusal = GetParam();
    // Puts a file in the output folder that a refused run could damage; some rows name it as an
    // output on purpose.
    ASSERT_TRUE(WriteTextFile(out + "/keep.png", "a file of the user's"));
    // Rows with nullptr leave this function empty, and calling an empty std::function throws.
    if (refusal.spoil)
        refusal.spoil(assets);
    // Recorded after the fault is in place; taken earlier, the comparison at the end would blame
    // the program for the test's own damage.
    const std::map<std::string, std::string> outBefore = FolderContents(out);
    const std::map<std::string, std::string> assetsBefore = FolderContents(assets);
    std::vector<std::string> args;
    for (const std::string& arg : refusal.args) {
        // rfind with position 0 matches only at the start of the argument: "OUT/f" becomes the
        // output folder plus "/f", while an argument with OUT further in is passed on as it
        // stands.
        if (arg.rfind("OUT", 0) == 0)
            args.push_back(out + arg.substr(3));
        else if (arg.rfind("ASSETS", 0) == 0)
            args.push_back(assets + arg.substr(6));
        else
            args.push_back(arg);
    }
    const ProgramRun run = Render(args);
    EXPECT_EQ(run.status, refusal.status) << run.errors;
    EXPECT_NE(run.errors.find(refusal.message), std::string::npos) << run.errors;
    // One newline means one line of message with its end; a second complaint or a usage text after
    // it would fail here.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    std::map<std::string, std::string> outAfter = FolderContents(out);
    // The file stderr.txt is left out of the comparison, since its appearance would otherwise
    // count as something the refused run wrote.
    outAfter.erase("stderr.txt");
    EXPECT_EQ(outAfter, outBefore);
    // Names and contents are both compared, so the program may neither repair a spoiled file nor
    // recreate a missing one.
    EXPECT_EQ(FolderContents(assets), assetsBefore);
}

// Rows with a fault in the asset folder expect status 1, all others status 2. The times are picked
// around frame boundaries: at 1 fps frames fall at 10 s and 11 s, so 10.2 to 10.5 holds none; at
// 10 fps 19.95 s is frame 199.5, taken up to 200, the same frame as 20 s; and 1 s to 2 s captures
// frames 10 to 19, which include the log's frame-000015.png.
const RefusalCase kRefusals[] = {
    // The asset folder, checked as vorlak-assets check does: status 1.
    {"MissingData", {"--frames", "OUT/f"}, 1, "/data: is missing", [](const std::string& a) { Remove(a + "/data"); }},
    {"DataOfNoise", {"--frames", "OUT/f"}, 1, "/data: chunk 1 of 113 (g_texShared colour, offset 0, 189 bytes)",
     [](const std::string& a) { WriteTextFile(a + "/data", NoiseBytes(677987)); }},
    {"MissingMesh", {"--frames", "OUT/f"}, 1, "/4.ase: is missing", [](const std::string& a) { Remove(a + "/4.ase"); }},
    {"EmptyMesh", {"--frames", "OUT/f"}, 1, "/2.ase: is empty", [](const std::string& a) { WriteTextFile(a + "/2.ase", ""); }},
    {"MeshOfRandomText", {"--frames", "OUT/f"}, 1, "/3.ase: holds no mesh records",
     [](const std::string& a) { WriteTextFile(a + "/3.ase", "just some words\nand more of them\n"); }},
    {"MeshWithoutFaces", {"--frames", "OUT/f"}, 1, "/6.ase: has no faces",
     [](const std::string& a) { WriteTextFile(a + "/6.ase", WithoutFaces(6)); }},
    {"MeshCutShort", {"--frames", "OUT/f"}, 1,
     "/1.ase: line 7: *MESH_NUMVERTEX says 8 vertices, but only 5 have a *MESH_VERTEX record",
     [](const std::string& a) {
         // The text is read in full before the same file is written again.
         const std::string text = ReadWholeFile(a + "/1.ase");
         // Vertices are numbered from 0, so cutting before number 5 leaves records 0 to 4: five of
         // them under a header that still says 8, which is what the expected message states.
         WriteTextFile(a + "/1.ase", text.substr(0, text.find("*MESH_VERTEX 5")));
     }},
    {"UnreadableMesh", {"--frames", "OUT/f"}, 1, "/5.ase: is a folder, not a file",
     [](const std::string& a) {
         // The file has to go first, because create_directory does not replace a file of the same
         // name.
         Remove(a + "/5.ase");
         std::filesystem::create_directory(a + "/5.ase");
     }},
    {"MissingMusicForTheWav", {"--wav", "OUT/m.wav"}, 1, "/qnd.mp3: is missing",
     [](const std::string& a) { Remove(a + "/qnd.mp3"); }},
    {"MusicThatDoesNotDecodeForTheVideo", {"--video", "OUT/v.mp4"}, 1, "/qnd.mp3: is not an MP3 file",
     [](const std::string& a) { WriteTextFile(a + "/qnd.mp3", std::string(5000, 'x')); }},
    // Values and combinations: status 2.
    {"UnknownOption", {"--colour", "red"}, 2, "unknown option --colour", nullptr},
    {"BadRate", {"--fps", "0.5", "--frames", "OUT/f"}, 2, "--fps", nullptr},
    {"BadTime", {"--from", "1:75", "--frames", "OUT/f"}, 2, "--from: \"1:75\" is not a time", nullptr},
    {"NothingToDo", {"--from", "1", "--to", "2"}, 2, "nothing to do", nullptr},
    {"EmptyInterval", {"--from", "10", "--to", "5", "--frames", "OUT/f"}, 2, "--from must be earlier than --to", nullptr},
    {"PastTheEnd", {"--from", "4600u", "--frames", "OUT/f"}, 2, "--from is past the end of the show (4:15.15)", nullptr},
    {"NoFrameInTheInterval", {"--fps", "1", "--from", "10.2", "--to", "10.5", "--frames", "OUT/f"}, 2,
     "no frame at 1 fps lies between --from and --to", nullptr},
    {"ShotPastTheShow", {"--shot-at", "300"}, 2, "--shot-at 5:00.00 is past the end of the show (4:15.15)", nullptr},
    {"ShotOutsideTheInterval", {"--shot-at", "10", "--from", "1", "--to", "5", "--frames", "OUT/f"}, 2,
     "--shot-at 0:10.00 lies outside the interval from 0:01.00 to 0:05.00", nullptr},
    {"EveryShorterThanAFrame", {"--storyboard", "OUT/b.png", "--every", "0.01"}, 2,
     "--every is shorter than one frame at 60 fps", nullptr},
    {"SceneOutOfRange", {"--scene", "9", "--frames", "OUT/f"}, 2, "--scene: \"9\" is not a scene from 1 to 8", nullptr},
    {"SceneAndInterval", {"--scene", "3", "--from", "1", "--frames", "OUT/f"}, 2, "leave out --from and --to", nullptr},
    {"CrfAndBitrate", {"--video", "OUT/v.mp4", "--crf", "20", "--bitrate", "4M"}, 2, "give one of them", nullptr},
    {"EncoderOptionWithoutVideo", {"--frames", "OUT/f", "--crf", "20"}, 2, "--crf needs --video", nullptr},
    {"SizeNotASize", {"--size", "1920x", "--frames", "OUT/f"}, 2, "--size: \"1920x\" is not a size", nullptr},
    {"SizeTooSmall", {"--size", "8x8", "--frames", "OUT/f"}, 2, "from 16x16 to 16384x16384", nullptr},
    {"SizeTooLarge", {"--size", "20000x1080", "--frames", "OUT/f"}, 2, "from 16x16 to 16384x16384", nullptr},
    {"MsaaNotACount", {"--msaa", "3", "--frames", "OUT/f"}, 2, "--msaa: \"3\" is not 1, 2, 4 or 8", nullptr},
    {"JobsNone", {"--jobs", "0", "--frames", "OUT/f"}, 2, "--jobs: \"0\" is not a number of processes from 1 to 256", nullptr},
    {"JobsNotANumber", {"--jobs", "all", "--frames", "OUT/f"}, 2, "--jobs: \"all\"", nullptr},
    {"OddWidthForH264", {"--size", "641x480", "--video", "OUT/v.mp4"}, 2, "width not divisible by 2", nullptr},
    {"UnsplittableFfmpegArgs", {"--video", "OUT/v.mp4", "--ffmpeg-args", "-metadata \"title=x"}, 2,
     "--ffmpeg-args: ", nullptr},
    {"FilterInPlaceOfTheColourConversion", {"--video", "OUT/v.mp4", "--ffmpeg-args", "-crf 20 -vf hflip"}, 2,
     "--ffmpeg-args: -vf is not passed on: the renderer converts the frames to the video's colours", nullptr},
    // Outputs against each other and the asset folder.
    {"TwoOutputsOnOneFile", {"--storyboard", "OUT/keep.png", "--scene-log", "OUT/keep.png"}, 2,
     "--storyboard and --scene-log both name", nullptr},
    {"VideoAndWavOnOneFile", {"--video", "OUT/same", "--video-format", "matroska", "--wav", "OUT/same"}, 2,
     "--video and --wav both name", nullptr},
    {"LogOverACapturedFrame",
     {"--fps", "10", "--from", "1", "--to", "2", "--frames", "OUT/f", "--scene-log", "OUT/f/frame-000015.png"}, 2,
     "would be overwritten by --frames (frame 15 is captured)", nullptr},
    {"WavOverTheArchive", {"--wav", "ASSETS/data"}, 2, "would replace the show's own data", nullptr},
    {"FramesOverAFile", {"--frames", "OUT/keep.png"}, 2, "cannot write --frames", nullptr},
    {"WavInMissingFolder", {"--wav", "OUT/none/x.wav"}, 2, "cannot write --wav", nullptr},
    {"BothToStandardOutput", {"--wav", "-", "--video", "-", "--video-format", "nut"}, 2,
     "--wav and --video cannot both go to standard output", nullptr},
    {"VideoToStandardOutputWithoutFormat", {"--video", "-"}, 2, "name the container with --video-format", nullptr},
    // Containers and codecs, as ffmpeg answers.
    {"VideoWithoutExtension", {"--video", "OUT/clip"}, 2, "needs an extension", nullptr},
    {"GifCannotHoldTheMusic", {"--video", "OUT/v.gif"}, 2, "a .gif file cannot hold the music", nullptr},
    {"Y4mCannotHoldTheMusic", {"--video", "OUT/v.y4m"}, 2, "a .y4m file cannot hold the music", nullptr},
    {"WebmCannotHoldH264", {"--video", "OUT/v.webm", "--video-codec", "libx264"}, 2,
     "a .webm file cannot hold libx264 video", nullptr},
    {"UnknownContainer", {"--video", "OUT/v.xyz"}, 2, "ffmpeg knows no container for \".xyz\" files", nullptr},
    {"UnknownFormat", {"--video", "OUT/v", "--video-format", "bogus"}, 2,
     "ffmpeg has no container format \"bogus\"", nullptr},
    {"UnknownEncoder", {"--video", "OUT/v.mp4", "--video-codec", "nope"}, 2, "ffmpeg has no encoder \"nope\"", nullptr},
    {"AudioEncoderForVideo", {"--video", "OUT/v.mp4", "--video-codec", "aac"}, 2, "\"aac\" is not a video encoder",
     nullptr},
    {"BadPreset", {"--video", "OUT/v.mp4", "--preset", "bogus"}, 2,
     "ffmpeg refuses these settings for a .mp4 file: ", nullptr},
    {"Mp4IntoAPipe", {"--video", "-", "--video-format", "mp4"}, 2, "does not support non seekable output", nullptr},
    // A name that says one format while the output would get another, and an option
    // whose second value would replace the first.
    {"WavNamedAsMp3", {"--wav", "OUT/a.mp3"}, 2, "/a.mp3\" ends in .mp3, but --wav writes WAV", nullptr},
    {"VideoNamedAgainstItsFormat", {"--video", "OUT/v.mkv", "--video-format", "mp4"}, 2,
     "/v.mkv\" ends in .mkv, but --video-format mp4 writes .mp4 files", nullptr},
    {"TwoStillsOfOneFrame", {"--fps", "10", "--shot-at", "19.95", "--shot-at", "20"}, 2,
     "--shot-at 0:19.95 and --shot-at 0:20.00 are both frame 200; give each still a moment of its own", nullptr},
    {"OptionGivenTwice", {"--frames", "OUT/f", "--to", "3", "--to", "4"}, 2, "--to is given twice; give it once", nullptr},
    {"SceneRangeBackwards", {"--scene", "5-3", "--frames", "OUT/f"}, 2, "give the earlier scene first (3-5)", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, RenderRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // wants each name once, so the rows' names are written as single
                             // words. Without this function the tests would carry index numbers.
                             return std::string(param.param.name);
                         });

// With frames as the only output, the missing music must not cause a refusal, although the same
// fault stops a run that writes --wav.
TEST_F(RenderProgramTest, MusicIsCheckedOnlyWhenItIsRecorded)
{
    std::filesystem::remove(assets + "/qnd.mp3");
    const ProgramRun run = Render({"--fps", "10", "--from", "1", "--to", "1.5", "--frames", out + "/f"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // The interval leaves out its end: at 10 fps, 1 s to 1.5 s is frames 10 to 14, and frame 15 at
    // exactly 1.5 s is not written.
    EXPECT_EQ(CountFiles(out + "/f"), 5u);
    // The show itself carries on after its own boxes.
    EXPECT_NE(run.errors.find("Can't create stream"), std::string::npos) << run.errors;
}

// The order of the two halves matters: the second adds its fault to the two the first has already
// put in the folder.
TEST_F(RenderProgramTest, LenientRendersAsTheShowRunsWithTheBrokenFiles)
{
    std::filesystem::remove(assets + "/data");
    // An empty mesh lets the show start, unlike a missing one, which the second half uses.
    ASSERT_TRUE(WriteTextFile(assets + "/2.ase", ""));
    ProgramRun run = Render({"--lenient", "--fps", "10", "--from", "1", "--to", "1.5", "--frames", out + "/f"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Under --lenient the same findings that refuse a run elsewhere are printed with "warning: "
    // and the full path in front.
    EXPECT_NE(run.errors.find("warning: " + assets + "/data: is missing"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("warning: " + assets + "/2.ase: is empty"), std::string::npos) << run.errors;
    EXPECT_EQ(CountFiles(out + "/f"), 5u);
    // A missing mesh stops the show at start-up, with its own box; no folder is left.
    std::filesystem::remove(assets + "/4.ase");
    // Output goes to a new folder, so that the last check can tell that this run created nothing.
    run = Render({"--lenient", "--frames", out + "/g"});
    // --lenient skips the refusal but does not hide a show that fails to start: the status is
    // still 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("Error: Can't open file"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(out + "/g"));
}

} // namespace
