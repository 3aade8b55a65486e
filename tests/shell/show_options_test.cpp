// The show program's command line: what each option sets, the one-line refusals, and
// the asset-folder prefix of the file names the show opens.
#include "asset_folder.h"
#include "show_options.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Runs argument lists through ParseShowOptions and compares either the filled-in options or the
// exact refusal text, then checks PrepareShow's result codes and the file names AssetPath builds.
// The tables give one command line per row, and each row gets its own ShowOptions, so a value left
// by one row cannot satisfy the next. The fixture supplies a real folder, because --assets accepts
// only a folder that exists. The asset prefix is shared by the whole process and outlives a test,
// so whoever sets it has to clear it again.
struct RefusedCase {
    const char* name;
    std::vector<std::string> args;
    std::string error; // "@" stands for the missing folder's path
};

class ShowOptionsTest : public testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs with an empty
    // folder name.
    void SetUp() override
    {
        folder = MakeTempFolder("show-options");
        ASSERT_FALSE(folder.empty());
    }
    // PrepareShow can leave the prefix pointing at the folder just removed; clearing it lets later
    // tests start with plain file names.
    void TearDown() override
    {
        RemoveFolder(folder);
        SetAssetFolder("");
    }
    std::string folder;
};

TEST_F(ShowOptionsTest, EveryOptionSetsWhatItNames)
{
    // An empty command line is valid and leaves the defaults: no folder and neither flag.
    ShowOptions none;
    std::string error;
    ASSERT_TRUE(ParseShowOptions({}, &none, &error)) << error;
    EXPECT_EQ(none.assetFolder, "");
    EXPECT_FALSE(none.help);
    EXPECT_FALSE(none.version);

    // A value may follow as the next word or after "="; both spellings have to give the same
    // folder.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--assets", folder}, std::vector<std::string>{"--assets=" + folder}}) {
        ShowOptions options;
        ASSERT_TRUE(ParseShowOptions(args, &options, &error)) << error;
        EXPECT_EQ(options.assetFolder, folder);
    }
    // Neither flag ends the parsing, so --help is still seen after --version. The display checks
    // below pin the defaults when no display option is given.
    ShowOptions flags;
    ASSERT_TRUE(ParseShowOptions({"--version", "--help"}, &flags, &error)) << error;
    EXPECT_TRUE(flags.help);
    EXPECT_TRUE(flags.version);
    EXPECT_EQ(flags.display.kind, ShowDisplayKind::SwitchedMode);
    EXPECT_EQ(flags.display.samples, 1);
}

TEST_F(ShowOptionsTest, DisplayOptionsChooseHowTheShowMeetsTheScreen)
{
    // Width and height stay 0 when the command line gives no size in numbers, as with a bare
    // --window or "native"; samples is 1 without --msaa.
    struct Case {
        std::vector<std::string> args;
        ShowDisplayKind kind;
        int width, height, samples;
    };
    // The value of --window is optional: in "--window --msaa 4" the next word is an option and is
    // left alone, while in "--window 1000x700" it is taken as the size. Size names ignore case, so
    // "4K" and "1440P" match. --msaa on its own changes the samples but not the kind of display.
    const Case cases[] = {
        {{"--window"}, ShowDisplayKind::Window, 0, 0, 1},
        {{"--window", "--msaa", "4"}, ShowDisplayKind::Window, 0, 0, 4},
        {{"--window", "1000x700"}, ShowDisplayKind::Window, 1000, 700, 1},
        {{"--window=720p", "--msaa", "2"}, ShowDisplayKind::Window, 1280, 720, 2},
        {{"--size", "1280x720"}, ShowDisplayKind::FixedSize, 1280, 720, 1},
        {{"--size=1080p", "--msaa=8"}, ShowDisplayKind::FixedSize, 1920, 1080, 8},
        {{"--size", "4K"}, ShowDisplayKind::FixedSize, 3840, 2160, 1},
        {{"--size", "720p"}, ShowDisplayKind::FixedSize, 1280, 720, 1},
        {{"--size", "1440P"}, ShowDisplayKind::FixedSize, 2560, 1440, 1},
        {{"--size", "native"}, ShowDisplayKind::DesktopSize, 0, 0, 1},
        {{"--msaa", "2"}, ShowDisplayKind::SwitchedMode, 0, 0, 2},
    };
    // A refused row ends the test at the ASSERT, but a wrong field only reports and the loop goes
    // on to the next row.
    for (const Case& c : cases) {
        ShowOptions options;
        std::string error;
        ASSERT_TRUE(ParseShowOptions(c.args, &options, &error)) << error;
        EXPECT_EQ(options.display.kind, c.kind) << c.args[0];
        EXPECT_EQ(options.display.width, c.width) << c.args[0];
        EXPECT_EQ(options.display.height, c.height) << c.args[0];
        EXPECT_EQ(options.display.samples, c.samples) << c.args[0];
    }
}

TEST_F(ShowOptionsTest, ViewingOptionsSetWhereTheShowStartsEndsAndHowItIsPaced)
{
    // A start is held either as seconds or as music units, with inUnits telling which; the other
    // member stays 0. An fpsCap of 0 means the option was not given, and -1 means "off".
    struct Case {
        std::vector<std::string> args;
        bool hasFrom;
        bool inUnits;
        double seconds;
        uint64_t units;
        int scene;
        bool loop;
        int fpsCap;
        int audioDelayMs;
    };
    // Minutes and seconds are added up: "2:49" is 2 * 60 + 49 = 169, and "1:30.25" is 90.25. The
    // suffix u selects music units instead. "-150" is taken as the value of --audio-delay although
    // it begins with a dash.
    const Case cases[] = {
        {{}, false, false, 0, 0, 0, false, 0, 0},
        {{"--from", "2:49"}, true, false, 169, 0, 0, false, 0, 0},
        {{"--from=1:30.25", "--loop"}, true, false, 90.25, 0, 0, true, 0, 0},
        {{"--from", "12.5"}, true, false, 12.5, 0, 0, false, 0, 0},
        {{"--from", "4500u"}, true, true, 0, 4500, 0, false, 0, 0},
        {{"--scene", "8", "--loop"}, false, false, 0, 0, 8, true, 0, 0},
        {{"--fps-cap", "30"}, false, false, 0, 0, 0, false, 30, 0},
        {{"--fps-cap=off"}, false, false, 0, 0, 0, false, -1, 0},
        {{"--audio-delay", "-150"}, false, false, 0, 0, 0, false, 0, -150},
        {{"--audio-delay=200", "--scene=1"}, false, false, 0, 0, 1, false, 0, 200},
    };
    for (const Case& c : cases) {
        ShowOptions options;
        std::string error;
        ASSERT_TRUE(ParseShowOptions(c.args, &options, &error)) << error;
        // The first row has no arguments, so args[0] would read past the end of an empty vector.
        const std::string what = c.args.empty() ? "none" : c.args[0];
        EXPECT_EQ(options.viewing.hasFrom, c.hasFrom) << what;
        EXPECT_EQ(options.viewing.from.inUnits, c.inUnits) << what;
        EXPECT_DOUBLE_EQ(options.viewing.from.seconds, c.seconds) << what;
        EXPECT_EQ(options.viewing.from.units, c.units) << what;
        EXPECT_EQ(options.viewing.scene, c.scene) << what;
        EXPECT_EQ(options.viewing.loop, c.loop) << what;
        EXPECT_EQ(options.fpsCap, c.fpsCap) << what;
        EXPECT_EQ(options.viewing.audioDelayMs, c.audioDelayMs) << what;
    }
}

TEST_F(ShowOptionsTest, BadCommandLinesAreRefusedInOneLine)
{
    // This path is never created, and it lies in the test's own folder, so nothing else can make
    // it exist.
    const std::string missing = folder + "/missing";
    // A plain file exists but is not a folder, so a mere existence check would wrongly accept it.
    ASSERT_TRUE(WriteTextFile(folder + "/file", "x"));
    // Refusals quote the value as typed, but an unknown option is named without its value:
    // "--mode=640x480" is reported as --mode. With "--from -1" the dash does not make the value
    // count as absent; it is refused as a time. The limit 4:15.15 agrees with the unit formula in
    // sequence_test.cpp: 255.15 * 176400 / 10000 is 4500.8, cut to 4500, while 255.16 gives 4501.
    const RefusedCase cases[] = {
        {"unknown option", {"--fullscreen"}, "unknown option --fullscreen (see --help)"},
        {"stray argument", {"show"}, "unexpected argument \"show\" (see --help)"},
        {"single dash", {"-h"}, "unexpected argument \"-h\" (see --help)"},
        {"no value", {"--assets"}, "--assets needs a value"},
        {"empty value", {"--assets="}, "--assets: \"\" is not a folder"},
        {"missing folder", {"--assets", missing}, "--assets: \"" + missing + "\" is not a folder"},
        {"a file", {"--assets", folder + "/file"}, "--assets: \"" + folder + "/file\" is not a folder"},
        {"flag with a value", {"--help=yes"}, "--help takes no value"},
        {"unknown with a value", {"--mode=640x480"}, "unknown option --mode (see --help)"},
        {"size not a size", {"--size", "big"},
         "--size: \"big\" is not a size from 16x16 to 16384x16384 (such as 1280x720), 720p, 1080p, 1440p, 4k or native"},
        {"size too small", {"--size", "8x8"},
         "--size: \"8x8\" is not a size from 16x16 to 16384x16384 (such as 1280x720), 720p, 1080p, 1440p, 4k or native"},
        {"size with junk", {"--size=640x480x2"},
         "--size: \"640x480x2\" is not a size from 16x16 to 16384x16384 (such as 1280x720), 720p, 1080p, 1440p, 4k or native"},
        {"samples", {"--msaa", "3"}, "--msaa: \"3\" is not 1, 2, 4 or 8 samples per pixel"},
        {"window and size", {"--window", "--size", "native"},
         "--window and --size do not go together (a window is drawn at its own size)"},
        {"window not a size", {"--window=yes"},
         "--window: \"yes\" is not a size from 16x16 to 16384x16384 (such as 1280x720), 720p, 1080p, 1440p or 4k"},
        {"window size and size", {"--window", "720p", "--size", "720p"},
         "--window and --size do not go together (a window is drawn at its own size)"},
        {"window then a stray word", {"--window", "800x600", "show"}, "unexpected argument \"show\" (see --help)"},
        {"negative start", {"--from", "-1"},
         "--from: \"-1\" is not a time from the start (seconds such as 12.5, m:ss.cc such as 1:30 or 2:49.50, "
         "or music units such as 705u)"},
        {"start not a time", {"--from", "soon"},
         "--from: \"soon\" is not a time from the start (seconds such as 12.5, m:ss.cc such as 1:30 or 2:49.50, "
         "or music units such as 705u)"},
        {"start past the end", {"--from", "4:16"}, "--from: \"4:16\" is past the end of the show (4500u, 4:15.15)"},
        {"start at the end", {"--from=4501u"}, "--from: \"4501u\" is past the end of the show (4500u, 4:15.15)"},
        {"scene 9", {"--scene", "9"}, "--scene: \"9\" is not a scene from 1 to 8"},
        {"scene 0", {"--scene", "0"}, "--scene: \"0\" is not a scene from 1 to 8"},
        {"scene and start", {"--scene", "2", "--from", "1:00"},
         "--from and --scene do not go together (a scene starts at its first cue)"},
        {"no frames", {"--fps-cap", "0"}, "--fps-cap: \"0\" is not a rate from 1 to 1000 frames a second, or off"},
        {"rate not whole", {"--fps-cap", "59.94"},
         "--fps-cap: \"59.94\" is not a rate from 1 to 1000 frames a second, or off"},
        {"delay not a number", {"--audio-delay", "late"},
         "--audio-delay: \"late\" is not a whole number of milliseconds from -10000 to 10000"},
        {"delay too long", {"--audio-delay", "10001"},
         "--audio-delay: \"10001\" is not a whole number of milliseconds from -10000 to 10000"},
        {"loop with a value", {"--loop=2"}, "--loop takes no value"},
    };
    for (const RefusedCase& refused : cases) {
        ShowOptions options;
        std::string error;
        EXPECT_FALSE(ParseShowOptions(refused.args, &options, &error)) << refused.name;
        EXPECT_EQ(error, refused.error) << refused.name;
        // The comparison above would accept a line break that stood in the table's text as well;
        // this check would not.
        EXPECT_EQ(error.find('\n'), std::string::npos) << refused.name;
    }
}

// PrepareShow returns -1 when the show should go on, 0 when help or version was all that was
// asked, and 2 for a refused command line.
TEST_F(ShowOptionsTest, PrepareShowStopsOnlyForHelpVersionAndErrors)
{
    EXPECT_EQ(PrepareShow({"--help"}), 0);
    EXPECT_EQ(PrepareShow({"--version"}), 0);
    // The refused folder comes before the accepted one: in the other order the prefix would
    // already be set, and the next check could not tell whether the refusal had changed it.
    EXPECT_EQ(PrepareShow({"--assets", folder + "/missing"}), 2);
    EXPECT_EQ(AssetPath("data"), "data") << "a refused command line sets no folder";
    EXPECT_EQ(PrepareShow({"--assets", folder}), -1);
    EXPECT_EQ(AssetPath("data"), folder + "/data");
}

// Outside the fixture there is no TearDown, so the body clears the prefix itself. Its first check
// relies on earlier tests having done the same.
TEST(AssetFolder, PrefixesTheShowsFileNamesOnlyWhenSet)
{
    EXPECT_EQ(AssetPath("2.ase"), "2.ase");
    SetAssetFolder("/usr/share/vorlak/show");
    EXPECT_EQ(AssetPath("2.ase"), "/usr/share/vorlak/show/2.ase");
    // A slash is added only when the folder does not end in one: "show/" gives "show/qnd.mp3", not
    // a doubled slash.
    SetAssetFolder("show/");
    EXPECT_EQ(AssetPath("qnd.mp3"), "show/qnd.mp3");
    SetAssetFolder("");
    EXPECT_EQ(AssetPath("data"), "data");
}

} // namespace
