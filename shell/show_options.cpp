// Parsing and acting on the show program's command line.
#include "show_options.h"

#include "asset_folder.h"
#include "version.h"

#include "frame_pacing.h"
#include "show_timeline.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Adjacent literals join into one string that --help prints unchanged. Its limits are typed by
// hand, such as scenes 1 to 8, while several error messages below build theirs from constants; a
// change of kSceneCount has to be carried into this text separately.
const char kUsage[] =
    "Usage: vorlak [options]\n"
    "Plays the show full-screen with its music. Escape ends it; Space pauses and resumes\n"
    "it; holding the Up arrow writes shot.tga into the current folder on every frame.\n"
    "\n"
    "  --assets DIR   folder holding 1.ase ... 6.ase, data and qnd.mp3\n"
    "                 (default: the current folder)\n"
    "  --window       in a resizable window instead, the display left as it is; the show\n"
    "                 is drawn at the window's size as it changes\n"
    "  --window WxH   the same, the window opening at that size (such as 1280x720, 720p)\n"
    "  --size WxH     drawn at that size (such as 1920x1080, or 720p, 1080p, 1440p, 4k)\n"
    "                 and shown full screen without switching the display\n"
    "  --size native  drawn at the desktop's own size, full screen, no display switch\n"
    "  --msaa N       antialiasing: 1 (default), 2, 4 or 8 samples per pixel\n"
    "  --from T       starts at that moment: seconds (12.5), m:ss or m:ss.cc (1:30, 2:49.50)\n"
    "                 or music units (705u), as vorlak-render takes times\n"
    "  --scene N      plays scene N (1 to 8) alone, from its first cue to its last\n"
    "  --loop         starts again from the start after the end, until Escape\n"
    "  --fps-cap N    at most N frames a second; off: as fast as presenting allows\n"
    "                 (default: the display's refresh rate where presenting does not\n"
    "                 wait for it)\n"
    "  --audio-delay MS  shows the picture MS milliseconds later (earlier when\n"
    "                 negative), for a sound output whose delay only you know\n"
    "  --version      the program's version\n"
    "  --help         this text\n"
    "\n"
    "Without --window or --size the display is switched to 640x480 for the show (or,\n"
    "where that mode is not offered, the 640x480 frame is shown scaled), as the show\n"
    "always has. At any size the picture keeps its proportions, black around it.\n"
    "\n"
    "Exit status: 0 when the show has ended (played to its end, or Escape), 1 when it\n"
    "cannot start or stops on a fault, 2 for a bad command line, 130 and 143 after\n"
    "SIGINT and SIGTERM.\n";

// The false result lets a parser store its message and leave in one statement, return Fail(...).
// The text carries no program name, since PrepareShow puts that in front when it prints.
bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

bool SetAssetFolderOption(const std::string& value, ShowOptions* options, std::string* error)
{
    std::error_code ignored;
    // The error_code overload keeps is_directory from throwing on a path it cannot query; such a
    // path simply counts as no folder. The empty test covers --assets= with nothing after the
    // sign.
    if (value.empty() || !std::filesystem::is_directory(value, ignored))
        return Fail(error, "--assets: \"" + value + "\" is not a folder");
    options->assetFolder = value;
    return true;
}

bool SetSizeOption(const std::string& value, ShowOptions* options, std::string* error)
{
    // The word native is taken before the size parser sees the value, and leaves width and height
    // as they were.
    if (value == "native") {
        options->display.kind = ShowDisplayKind::DesktopSize;
        return true;
    }
    if (!ParseOutputSize(value, &options->display.width, &options->display.height))
        return Fail(error, "--size: \"" + value + "\" is not a size from 16x16 to " + std::to_string(kMaxOutputSide) +
                               "x" + std::to_string(kMaxOutputSide) + " (such as 1280x720), 720p, 1080p, 1440p, 4k or native");
    // Set only once the size has parsed. A later --size overrides an earlier one, so "--size
    // native --size 1280x720" ends as FixedSize.
    options->display.kind = ShowDisplayKind::FixedSize;
    return true;
}

// The size a window opens at; the window itself is chosen by the flag.
bool SetWindowSizeOption(const std::string& value, ShowOptions* options, std::string* error)
{
    // Only the flag is raised here, and display.kind stays untouched, because ParseShowOptions
    // needs kind to tell whether --size was given as well.
    options->window = true;
    if (!ParseOutputSize(value, &options->display.width, &options->display.height))
        return Fail(error, "--window: \"" + value + "\" is not a size from 16x16 to " + std::to_string(kMaxOutputSide) +
                               "x" + std::to_string(kMaxOutputSide) + " (such as 1280x720), 720p, 1080p, 1440p or 4k");
    return true;
}

bool SetSamplesOption(const std::string& value, ShowOptions* options, std::string* error)
{
    if (!ParseSampleCount(value, &options->display.samples))
        return Fail(error, "--msaa: \"" + value + "\" is not 1, 2, 4 or 8 samples per pixel");
    return true;
}

// Accepts text only if all of it is one decimal integer from low to high, and writes *value only
// then, so a rejected option leaves the old setting in place.
bool ParseWhole(const std::string& text, int low, int high, int* value)
{
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [at, failure] = std::from_chars(text.data(), end, parsed);
    // Each test stops a different input: failure catches empty text, letters and numbers too big
    // for an int; at != end catches a tail, as in "12x", where parsing stops at the x; the last
    // two catch the range. from_chars takes a minus sign but neither a plus sign nor leading
    // spaces.
    if (failure != std::errc() || at != end || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// "4500u, 4:15.15": where the show ends, in units and in the show's own music.
std::string EndOfShowWords()
{
    // The last cue passes at the first position greater than it, hence the 1 added: 4501 units are
    // 45,010,000 bytes, which at 176,400 bytes a second is 255.158 seconds.
    const uint64_t sample = MomentSample({true, 0.0, uint64_t{kShowEndCue} + 1}, kShowMusicFormat);
    // Whole centiseconds, rounded down: 25515 here, which splits into 25515 / 6000 = 4 minutes,
    // 255 % 60 = 15 seconds and 15 hundredths.
    const uint64_t centiseconds = sample * 100 / kMusicSampleRate;
    char text[48];
    std::snprintf(text, sizeof text, "%uu, %llu:%02llu.%02llu", kShowEndCue,
                  static_cast<unsigned long long>(centiseconds / 6000),
                  static_cast<unsigned long long>(centiseconds / 100 % 60),
                  static_cast<unsigned long long>(centiseconds % 100));
    return text;
}

// The show ends once its position passes the last cue; a start there shows nothing.
bool SetFromOption(const std::string& value, ShowOptions* options, std::string* error)
{
    Moment moment;
    if (!ParseMoment(value, &moment))
        return Fail(error, "--from: \"" + value + "\" is not a time from the start (seconds such as 12.5, m:ss.cc "
                                                 "such as 1:30 or 2:49.50, or music units such as 705u)");
    // The moment is tried on a fresh ShowViewing, so a --scene or --audio-delay given earlier
    // cannot sway the check, and options stays unchanged if the moment is refused.
    ShowViewing viewing;
    viewing.hasFrom = true;
    viewing.from = moment;
    // Strictly greater, like the cues themselves: a start at unit 4500 is accepted and one at 4501
    // is refused.
    if (ViewingStartUnits(viewing) > kShowEndCue)
        return Fail(error, "--from: \"" + value + "\" is past the end of the show (" + EndOfShowWords() + ")");
    options->viewing.hasFrom = true;
    options->viewing.from = moment;
    return true;
}

bool SetSceneOption(const std::string& value, ShowOptions* options, std::string* error)
{
    // The lower bound of 1 keeps 0 free to mean that no scene was chosen, which ParseShowOptions
    // relies on.
    if (!ParseWhole(value, 1, kSceneCount, &options->viewing.scene))
        return Fail(error, "--scene: \"" + value + "\" is not a scene from 1 to " + std::to_string(kSceneCount));
    return true;
}

bool SetFpsCapOption(const std::string& value, ShowOptions* options, std::string* error)
{
    if (value == "off") {
        // -1 stands for no cap. Typed numbers start at 1, so no number on the command line can
        // produce it.
        options->fpsCap = -1;
        return true;
    }
    if (!ParseWhole(value, 1, kMaxFpsCap, &options->fpsCap))
        return Fail(error, "--fps-cap: \"" + value + "\" is not a rate from 1 to " + std::to_string(kMaxFpsCap) +
                               " frames a second, or off");
    return true;
}

bool SetAudioDelayOption(const std::string& value, ShowOptions* options, std::string* error)
{
    // The range is symmetric around zero. A negative value works as a separate word too, since
    // ParseEachOption hands over the word after --audio-delay without looking at its dashes.
    if (!ParseWhole(value, -kMaxAudioDelayMs, kMaxAudioDelayMs, &options->viewing.audioDelayMs))
        return Fail(error, "--audio-delay: \"" + value + "\" is not a whole number of milliseconds from -" +
                               std::to_string(kMaxAudioDelayMs) + " to " + std::to_string(kMaxAudioDelayMs));
    return true;
}

// Options that take a value; --window takes one when a word that is no option follows.
bool TakesValue(const std::string& name, const std::string* next = nullptr)
{
    // In "--window 1280x720" the next word is the size; in "--window --loop", or with --window
    // last, there is none and SetFlag handles it. Any other word is taken as a size, so "--window
    // big" fails in the size parser.
    if (name == "--window")
        return next && next->rfind("--", 0) != 0;
    return name == "--assets" || name == "--size" || name == "--msaa" || name == "--from" || name == "--scene" ||
           name == "--fps-cap" || name == "--audio-delay";
}

// Serves both spellings, "--msaa 4" and "--msaa=4". A new option with a value needs a branch here
// and its name in TakesValue; without the latter only the spelling with the equals sign would
// work.
bool SetValueOption(const std::string& name, const std::string& value, ShowOptions* options,
                    std::string* error)
{
    if (name == "--assets")
        return SetAssetFolderOption(value, options, error);
    if (name == "--size")
        return SetSizeOption(value, options, error);
    if (name == "--msaa")
        return SetSamplesOption(value, options, error);
    if (name == "--window")
        return SetWindowSizeOption(value, options, error);
    if (name == "--from")
        return SetFromOption(value, options, error);
    if (name == "--scene")
        return SetSceneOption(value, options, error);
    if (name == "--fps-cap")
        return SetFpsCapOption(value, options, error);
    if (name == "--audio-delay")
        return SetAudioDelayOption(value, options, error);
    // Reached by the equals form with an unknown name, such as --foo=1; the two-word form gets
    // here only with names TakesValue has accepted.
    return Fail(error, "unknown option " + name + " (see --help)");
}

// Options that stand alone.
bool IsFlag(const std::string& name)
{
    // Asked only about the equals form, to refuse --loop=1. --window is left out because
    // --window=1280x720 is valid.
    return name == "--help" || name == "--version" || name == "--loop";
}

// Receives each option for which no value was found. That includes options that require one but
// stand last on the line, which is why TakesValue is asked again here, to tell "needs a value"
// from "unknown option".
bool SetFlag(const std::string& name, ShowOptions* options, std::string* error)
{
    if (name == "--help")
        options->help = true;
    else if (name == "--version")
        options->version = true;
    else if (name == "--window")
        options->window = true;
    else if (name == "--loop")
        options->viewing.loop = true;
    else if (TakesValue(name))
        return Fail(error, name + " needs a value");
    else
        return Fail(error, "unknown option " + name + " (see --help)");
    return true;
}

// Works from left to right and stops at the first error, with the options before it already
// stored. When an option is repeated, the later value replaces the earlier one.
bool ParseEachOption(const std::vector<std::string>& args, ShowOptions* options, std::string* error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tests option words only: a value given as a separate word has already been stepped over
        // by the ++i below.
        if (arg.rfind("--", 0) != 0)
            return Fail(error, "unexpected argument \"" + arg + "\" (see --help)");
        // The first equals sign divides name from value, so later ones belong to the value:
        // --assets=a=b names the folder a=b.
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            const std::string name = arg.substr(0, equals);
            if (IsFlag(name))
                return Fail(error, name + " takes no value");
            if (!SetValueOption(name, arg.substr(equals + 1), options, error))
                return false;
        } else if (i + 1 < args.size() && TakesValue(arg, &args[i + 1])) {
            if (!SetValueOption(arg, args[++i], options, error))
                return false;
        } else if (!SetFlag(arg, options, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

// Conflicts between options are judged after the whole line is parsed, so the order in which they
// were typed does not matter.
bool ParseShowOptions(const std::vector<std::string>& args, ShowOptions* options, std::string* error)
{
    if (!ParseEachOption(args, options, error))
        return false;
    // A kind other than SwitchedMode here means --size was given. This test must come before the
    // next step, which sets kind to Window and would make every plain --window look like a
    // conflict.
    if (options->window && options->display.kind != ShowDisplayKind::SwitchedMode)
        return Fail(error, "--window and --size do not go together (a window is drawn at its own size)");
    if (options->window)
        options->display.kind = ShowDisplayKind::Window;
    if (options->viewing.hasFrom && options->viewing.scene != 0)
        return Fail(error, "--from and --scene do not go together (a scene starts at its first cue)");
    return true;
}

const char* ShowUsage()
{
    return kUsage;
}

// Returns -1 when the show should go on, otherwise the exit status to finish with: 2 for a bad
// command line, 0 after printing the help or version text.
int PrepareShow(const std::vector<std::string>& args)
{
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(args, &options, &error)) {
        std::fprintf(stderr, "vorlak: %s\n", error.c_str());
        return 2;
    }
    // Help and version are acted on only after the full line has parsed, so "--help --foo" reports
    // the unknown option and returns 2. With both given, help wins.
    if (options.help) {
        std::fputs(ShowUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vorlak %s\n", VORLAK_VERSION);
        return 0;
    }
    // The settings are handed over only at this point, so a refused line, --help or --version
    // changes none of them.
    SetAssetFolder(options.assetFolder);
    SetShowDisplay(options.display);
    SetShowViewing(options.viewing);
    SetFpsCap(options.fpsCap);
    return -1;
}
