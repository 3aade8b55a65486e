// Parsing and checking the renderer's command line.
#include "render_options.h"

#include <glib.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Turns the words of the command line into a RenderOptions, or refuses them with a message in
// *error. ParseRenderOptions first takes out a "join DIR" pair, then walks the rest from left to
// right: the flags SetFlag knows stand alone, and the names in KnownOption take a value that
// SetOption hands to a setter. A setter judges its own value without looking at the other options,
// so their order on the line does not matter; CheckCombination weighs them against each other
// after the last word. An empty string, scene 0 and part 0 stand for "not given", so the setters
// refuse such values.
const char kUsage[] =
    "Usage: vorlak-render [options]\n"
    "Runs the show offline on a virtual clock and captures what it presents. Frame n is\n"
    "presented n x 1000 / fps ms after the music starts, with the music position at the\n"
    "same moment, so the same assets, fps and build always give the same frames.\n"
    "\n"
    "  --assets DIR         folder holding 1.ase ... 6.ase, data and qnd.mp3 (default: .);\n"
    "                       checked as vorlak-assets check does before the first frame\n"
    "  --lenient            render even when that check finds faults, as the show would\n"
    "                       run with those files (its message boxes go to stderr)\n"
    "  --fps N              frames per second: 60 (default), 25, 60000/1001, ...; 23.976,\n"
    "                       29.97 and 59.94 mean exactly 24000/1001, 30000/1001 and\n"
    "                       60000/1001, as video tools read them\n"
    "  --from T, --to T     capture only [T1, T2). A time is seconds (12.5), m:ss or\n"
    "                       m:ss.cc as the tool prints times (1:30, 4:15.15), or music\n"
    "                       units with a u suffix (705u = position 7 050 000 bytes).\n"
    "                       Earlier frames are still run, just not captured.\n"
    "  --scene N            capture exactly scene N (1 to 8), first frame to last; N-M\n"
    "                       (such as 2-4) scenes N to M\n"
    "  --timeline           print every scene and phase with its cue, the moment it is\n"
    "                       passed (m:ss.cc) and its first frame at --fps; render nothing\n"
    "  --size WxH           the size of every frame, video and shot (default 640x480);\n"
    "                       720p is 1280x720, 1080p 1920x1080, 1440p 2560x1440 and 4k\n"
    "                       3840x2160. The show's band is drawn at scale\n"
    "                       min(W/640, H/280), centred, black around it\n"
    "  --msaa N             antialiasing: 1 (default), 2, 4 or 8 samples per pixel\n"
    "                       (fewer when the renderer offers fewer; the summary says so)\n"
    "  --jobs N             worker processes sharing the frames to draw (default: one per\n"
    "                       core, as many as fit into half of the free memory, never\n"
    "                       more than there are chunks); the outputs are the same as\n"
    "                       with --jobs 1\n"
    "  --chunk T            the length of a chunk (default 4 s, at least 1 s): the frames\n"
    "                       are drawn and encoded in chunks of this length, each by one\n"
    "                       process with its own encoder, then joined without encoding\n"
    "                       again; the outputs depend on it, never on --jobs\n"
    "  --part K/N --chunks DIR\n"
    "                       draw and encode only part K of N of the chunks into DIR (for\n"
    "                       a render farm); a rerun skips the chunks finished there.\n"
    "                       Then \"vorlak-render join DIR\" with the same options makes\n"
    "                       the outputs\n"
    "  --frames DIR         write every captured frame as DIR/frame-NNNNNN.png (NNNNNN =\n"
    "                       frame number counted from the first note). A folder that\n"
    "                       holds frames of another run is refused unless --force\n"
    "  --force              with --frames: replace the frames another run left there\n"
    "  --video FILE         encode the captured frames and the music of the same interval\n"
    "                       with ffmpeg (container from the file name, e.g. .mp4 or .mkv;\n"
    "                       \"-\" is standard output, with --video-format). By default a\n"
    "                       .mp4, .mov or .mkv holds H.264 (libx264, --crf 23, preset\n"
    "                       medium), YUV 4:2:0 in limited range, converted and tagged as\n"
    "                       BT.709 above 576 lines and BT.601 at 576 or fewer (640x480),\n"
    "                       so players show the frames' colours; the music as AAC at\n"
    "                       128 kb/s (.mp4, .mov) or Vorbis (.mkv). .mp4 and .mov files\n"
    "                       have their index at the front, to play while they download\n"
    "  --video-format NAME  the container as ffmpeg names it (mp4, matroska, nut, ...)\n"
    "  --video-codec NAME   the video encoder (libx264, libx265, libvpx-vp9, ffv1, ...);\n"
    "                       default: ffmpeg's for the container. The lossless ones (ffv1,\n"
    "                       utvideo, png, and libx264 or libx265 with --crf 0) keep the\n"
    "                       frames' RGB: the video decodes to exactly the PNG frames\n"
    "  --crf N              constant quality (lower is better; x264: 0 to 51, 23 default)\n"
    "  --bitrate RATE       average video bitrate instead (4M, 2500k), held in each chunk;\n"
    "                       two-pass encoding is not offered\n"
    "  --preset NAME        the encoder's speed preset (x264: ultrafast ... veryslow)\n"
    "  --no-audio           a video without the music\n"
    "  --ffmpeg-args \"...\"  further ffmpeg output options, split into words as a shell\n"
    "                       would (quotes and backslashes, no expansion); no video\n"
    "                       filter (-vf, -filter_complex): it would replace the colour\n"
    "                       conversion; -pix_fmt names the YUV format the frames are\n"
    "                       converted into (yuv444p, yuv420p10le ...)\n"
    "  --storyboard FILE    a PNG sheet with one labelled frame from every phase of every\n"
    "                       scene, shortly after the cue that starts it\n"
    "  --every T            with --storyboard: a frame every T (a time as above) instead\n"
    "  --wav FILE           the music of the captured interval as a WAV file (FILE.wav),\n"
    "                       starting at the first captured frame and lasting as long as\n"
    "                       the frames (\"-\" is standard output)\n"
    "  --shot-at T          a still of the frame captured at T (the same pixels as its\n"
    "                       PNG) as shot.tga in the current folder; given several times,\n"
    "                       one still per moment, each named by its frame (shot-NNNNNN.tga)\n"
    "  --scene-log FILE     one line per scene routine: its first and last frame\n"
    "  --discard            draw and read back every captured frame, then drop it (to\n"
    "                       time the drawing alone)\n"
    "  --verbose            libpng's and ffmpeg's own messages too, as they word them\n"
    "  --version            the program's version\n"
    "  --help               this text\n"
    "\n"
    "Usage: vorlak-render join DIR [options]\n"
    "Makes the outputs from the chunks that --part runs left in DIR, with the options\n"
    "those runs had (and the outputs to make); fails naming a missing or damaged chunk,\n"
    "writing nothing.\n"
    "\n"
    "Each option but --shot-at is given once. Options and outputs are checked before any work, ffmpeg's\n"
    "container and codecs included; an output named as another format than it gets is\n"
    "refused. Files are written into one temporary folder beside the output and moved\n"
    "into place when complete. A progress bar is drawn on stderr when it is a terminal;\n"
    "messages always go to stderr. Ctrl+C (or SIGTERM) stops at the next frame and\n"
    "finishes every output. Exit status: 0 done, 1 an asset file, the show or an output\n"
    "failed, 2 bad command line or unusable output, 130 interrupted, 143 terminated.\n";

// The reason a check refuses, in *error; false.
bool Refuse(std::string* error, const std::string& text)
{
    *error = text;
    // The constant result lets a caller store its message and fail in one statement, return
    // Refuse(error, ...).
    return false;
}

// Shared by --from, --to, --every and --shot-at; name serves only to word the refusal. *has
// becomes true only after a successful parse, and it is what tells a time of 0 that was given from
// no time at all.
bool SetMoment(const std::string& name, const std::string& value, Moment* moment, bool* has,
               std::string* error)
{
    if (!ParseMoment(value, moment))
        return Refuse(error, name + ": \"" + value +
                               "\" is not a time (seconds such as 12.5, m:ss.cc such as 1:30 or 4:15.15, or music units such as 705u)");
    *has = true;
    return true;
}

bool SetEvery(RenderOptions* options, const std::string& value, std::string* error)
{
    // The moment is already stored, with hasEvery set, when the length is weighed below; a refusal
    // there leaves both behind, which does no harm as long as the caller drops the options on
    // false.
    if (!SetMoment("--every", value, &options->every, &options->hasEvery, error))
        return false;
    // A Moment holds either music units or seconds, and inUnits says which field counts, so only
    // that one is tested. Both "0u" and "0" are refused, since a step of nothing would never get
    // from one storyboard frame to the next.
    if (options->every.inUnits ? options->every.units == 0 : options->every.seconds <= 0)
        return Refuse(error, "--every: \"" + value + "\" is no time at all; give a length of one frame or more");
    return true;
}

bool SetPath(const std::string& name, const std::string& value, std::string* path, std::string* error)
{
    // An empty value can arrive as "--video=" or as a quoted empty word. Stored, it would look
    // like an option that was not given, and AnyOutput and CheckCombination would pass over it
    // without a message.
    if (value.empty())
        return Refuse(error, name + " needs a file or folder name");
    *path = value;
    return true;
}

// A name as ffmpeg spells encoders, formats and presets: letters, digits, - _ .
bool SetName(const std::string& name, const std::string& value, std::string* field, std::string* error)
{
    // Starting from false for an empty value refuses it without a test of its own; after that a
    // single character outside the set keeps plain false to the end of the loop.
    bool plain = !value.empty();
    // The cast to unsigned char is needed because std::isalnum is undefined for negative values,
    // which the bytes of non-ASCII text are where char is signed.
    for (char c : value)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.');
    if (!plain)
        return Refuse(error, name + ": \"" + value + "\" is not a name ffmpeg uses");
    *field = value;
    return true;
}

// Checks that the value is a number in range but keeps the text as typed, so "18.5" stays "18.5"
// with no rounding or reformatting.
bool SetCrf(RenderOptions* options, const std::string& value, std::string* error)
{
    char* end = nullptr;
    const double crf = std::strtod(value.c_str(), &end);
    // strtod by itself would take leading blanks, a sign, "inf" and "nan"; asking for a digit
    // first shuts those out and makes a test for negative numbers needless. *end must be the
    // terminator, so "23x" is refused, as is "64" for being above 63.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end != '\0' || crf > 63)
        return Refuse(error, "--crf: \"" + value + "\" is not a quality from 0 to 63");
    options->encoder.crf = value;
    return true;
}

// Accepts a positive number with at most one suffix letter and keeps the text as typed: "2500k" is
// read as 2500 with "k" left over and is stored as "2500k".
bool SetBitrate(RenderOptions* options, const std::string& value, std::string* error)
{
    char* end = nullptr;
    const double rate = std::strtod(value.c_str(), &end);
    // What strtod did not consume is the suffix. It is compared whole, so "4M" passes while "4Mb"
    // and "4 M" do not.
    const std::string suffix = end ? end : "";
    const bool suffixOk = suffix.empty() || suffix == "k" || suffix == "K" || suffix == "M" || suffix == "G";
    // The leading digit keeps out signs and blanks that strtod would skip, and the last test
    // refuses a rate of zero such as "0" or "0k".
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || !suffixOk || !(rate > 0))
        return Refuse(error, "--bitrate: \"" + value + "\" is not a bitrate such as 4M or 2500k");
    options->encoder.bitrate = value;
    return true;
}

// Splits the value into words by shell quoting rules without running a shell, so variables and
// wildcards stay as they are. The words are only stored here; CheckCombination decides later which
// of them can be passed on.
bool SetFfmpegArgs(RenderOptions* options, const std::string& value, std::string* error)
{
    options->encoder.extraArgs.clear();
    // g_shell_parse_argv reports an error for text without any words, so blank text is taken here
    // as no extra arguments. The list then stays empty, and EncoderOptionGiven sees the option as
    // not given.
    if (value.find_first_not_of(" \t\n") == std::string::npos)
        return true;
    gchar** words = nullptr;
    gint count = 0;
    GError* failure = nullptr;
    if (!g_shell_parse_argv(value.c_str(), &count, &words, &failure)) {
        // The message belongs to the GError, so it is copied into a string before g_clear_error
        // frees it.
        const std::string why = failure ? failure->message : "cannot be split into words";
        g_clear_error(&failure);
        return Refuse(error, "--ffmpeg-args: " + why);
    }
    for (gint i = 0; i < count; ++i)
        options->encoder.extraArgs.push_back(words[i]);
    g_strfreev(words);
    return true;
}

// "WxH", or the names 720p, 1080p, 1440p and 4k.
bool SetSize(RenderOptions* options, const std::string& value, std::string* error)
{
    // ParseOutputSize decides what counts as a size; the message spells out its limits and names,
    // so a change there needs the wording here and in kUsage to follow.
    if (!ParseOutputSize(value, &options->width, &options->height))
        return Refuse(error, "--size: \"" + value + "\" is not a size from 16x16 to " + std::to_string(kMaxOutputSide) +
                               "x" + std::to_string(kMaxOutputSide) + " (such as 1280x720), 720p, 1080p, 1440p or 4k");
    return true;
}

bool SetMsaa(RenderOptions* options, const std::string& value, std::string* error)
{
    // The accepted counts are decided in ParseSampleCount, while the message and kUsage list them
    // by hand; the three have to agree.
    if (!ParseSampleCount(value, &options->samples))
        return Refuse(error, "--msaa: \"" + value + "\" is not 1, 2, 4 or 8 samples per pixel");
    return true;
}

bool SetJobs(RenderOptions* options, const std::string& value, std::string* error)
{
    char* end = nullptr;
    const long jobs = std::strtol(value.c_str(), &end, 10);
    // The digit test refuses the blanks and signs strtol would accept, and *end refuses trailing
    // text such as "4x". A number too big for long comes back as LONG_MAX, which the upper limit
    // then catches, so errno need not be looked at.
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0])) || *end != '\0' || jobs < 1 ||
        jobs > kMaxJobs)
        return Refuse(error, "--jobs: \"" + value + "\" is not a number of processes from 1 to " + std::to_string(kMaxJobs));
    options->jobs = static_cast<int>(jobs);
    // Records that the number came from the user, because ParseRenderOptions fills in jobs when
    // none was given and the number alone would no longer show the difference.
    options->jobsGiven = true;
    return true;
}

// Reads the same notations as the other times but takes only lengths in seconds, so a value in
// music units is refused whatever its length. The bounds are inclusive: 1 and 3600 both pass.
bool SetChunk(RenderOptions* options, const std::string& value, std::string* error)
{
    Moment moment;
    // The order matters: the fields of moment mean something only once ParseMoment has succeeded,
    // and seconds only when the value is not in units.
    if (!ParseMoment(value, &moment) || moment.inUnits || moment.seconds < 1 || moment.seconds > 3600)
        return Refuse(error, "--chunk: \"" + value + "\" is not a length in seconds from 1 to 3600");
    options->chunkSeconds = moment.seconds;
    return true;
}

// "K/N": part K of N, 1 <= K <= N.
bool SetPart(RenderOptions* options, const std::string& value, std::string* error)
{
    unsigned long part = 0, parts = 0;
    char slash = 0, extra = 0;
    // The fourth conversion is there to catch leftovers: "3/8" fills three fields and gives 3,
    // while "3/8/" also fills extra, gives 4 and is refused.
    const int read = std::sscanf(value.c_str(), "%lu%c%lu%c", &part, &slash, &parts, &extra);
    // %lu skips blanks and accepts signs, so sscanf alone would take "3/ 8" or "+3/8". Allowing
    // only digits and slashes, with a digit first, leaves the plain form.
    const bool digits = !value.empty() && std::isdigit(static_cast<unsigned char>(value[0])) &&
                        value.find_first_not_of("0123456789/") == std::string::npos;
    if (read != 3 || !digits || slash != '/' || parts < 1 || parts > 100000)
        return Refuse(error, "--part: \"" + value + "\" is not K/N, part K of N parts (such as 3/8)");
    // Checked apart from the form so that a well-formed value gets a more exact message: "9/8" is
    // told that K goes from 1 to 8. Part 0 must not pass, because CheckCombination reads it as no
    // --part.
    if (part < 1 || part > parts)
        return Refuse(error, "--part: " + value + " is out of range: K goes from 1 to " + std::to_string(parts));
    // The limit of 100000 on parts, and with it on part, is what makes these narrowing casts
    // lossless.
    options->part = static_cast<int>(part);
    options->parts = static_cast<int>(parts);
    return true;
}

// "3", or a range of scenes "2-4".
bool SetScene(RenderOptions* options, const std::string& value, std::string* error)
{
    // The checks below look at single characters and fixed lengths of 1 and 3, which would fail
    // for a scene 10; more than nine scenes need another parser, and this stops the build until
    // there is one.
    static_assert(kSceneCount <= 9, "a scene is one digit");
    auto scene = [](char c) { return c >= '1' && c < '1' + kSceneCount; };
    const bool single = value.size() == 1 && scene(value[0]);
    const bool range = value.size() == 3 && scene(value[0]) && value[1] == '-' && scene(value[2]);
    if (!single && !range)
        return Refuse(error, "--scene: \"" + value + "\" is not a scene from 1 to " + std::to_string(kSceneCount) +
                               " or a range of them such as 2-4");
    // Subtracting '0' turns the digit into its number. For a single scene the first and last
    // characters are the same one, so "3" gives scene 3 and lastScene 3, and "2-4" gives 2 and 4.
    options->scene = value[0] - '0';
    options->lastScene = value.back() - '0';
    // Only a range can get here with the ends reversed, so substr(2) is within the value. For
    // "4-2" the message is built from "2", "-" and "4" and suggests "2-4"; "3-3" is allowed and
    // means one scene.
    if (options->lastScene < options->scene)
        return Refuse(error, "--scene: \"" + value + "\" ends before it begins; give the earlier scene first (" +
                               value.substr(2) + "-" + value.substr(0, 1) + ")");
    return true;
}

// Options that stand alone and take no value.
bool SetFlag(RenderOptions* options, const std::string& name)
{
    // The one list of flags: IsFlag asks this method too, so a flag added here is recognised by
    // both passes of ParseRenderOptions. The false at the end means the name is no flag, not that
    // the command line is wrong.
    if (name == "--help" || name == "-h")
        options->help = true;
    else if (name == "--lenient")
        options->lenient = true;
    else if (name == "--verbose")
        options->verbose = true;
    else if (name == "--force")
        options->force = true;
    else if (name == "--timeline")
        options->timeline = true;
    else if (name == "--no-audio")
        options->encoder.noAudio = true;
    else if (name == "--discard")
        options->discard = true;
    else
        return false;
    return true;
}

bool IsFlag(const std::string& name)
{
    // Tries the name on options that are thrown away, so asking the question changes nothing for
    // the caller.
    RenderOptions scratch;
    return SetFlag(&scratch, name);
}

// The gate in front of SetOption, which does not report unknown names itself. A new option with a
// value needs an entry here and a branch in SetOption, SetOutput or SetEncoderOption; without the
// branch its value would end up as --ffmpeg-args.
bool KnownOption(const std::string& name)
{
    static const char* const kNames[] = {
        "--assets", "--fps", "--from", "--to", "--scene", "--frames", "--video", "--storyboard", "--every",
        "--wav", "--shot-at", "--scene-log", "--video-codec", "--crf", "--bitrate", "--preset",
        "--video-format", "--ffmpeg-args", "--size", "--msaa", "--jobs", "--chunk", "--part", "--chunks"};
    for (const char* known : kNames) {
        if (name == known)
            return true;
    }
    return false;
}

bool SetOutput(RenderOptions* options, const std::string& name, const std::string& value, std::string* error)
{
    if (name == "--frames")
        return SetPath(name, value, &options->framesDir, error);
    if (name == "--video")
        return SetPath(name, value, &options->videoFile, error);
    if (name == "--storyboard")
        return SetPath(name, value, &options->storyboardFile, error);
    if (name == "--wav")
        return SetPath(name, value, &options->wavFile, error);
    // The last case is taken without a test: SetOption calls this for five names only, and the
    // four others have returned by now, so name is --scene-log.
    return SetPath(name, value, &options->sceneLogFile, error);
}

bool SetEncoderOption(RenderOptions* options, const std::string& name, const std::string& value,
                      std::string* error)
{
    if (name == "--video-codec")
        return SetName(name, value, &options->encoder.codec, error);
    if (name == "--video-format")
        return SetName(name, value, &options->encoder.format, error);
    if (name == "--preset")
        return SetName(name, value, &options->encoder.preset, error);
    if (name == "--crf")
        return SetCrf(options, value, error);
    if (name == "--bitrate")
        return SetBitrate(options, value, error);
    // Whatever name is left lands here. That is right for --ffmpeg-args alone and relies on
    // KnownOption having refused every name that has no branch.
    return SetFfmpegArgs(options, value, error);
}

bool SetOption(RenderOptions* options, const std::string& name, const std::string& value,
               std::string* error)
{
    if (name == "--assets")
        return SetPath(name, value, &options->assetsDir, error);
    if (name == "--fps") {
        // ParseFrameRate gets the field itself, so the frame rate set beforehand stays in force
        // when --fps is not given.
        if (!ParseFrameRate(value, &options->fps))
            return Refuse(error, "--fps: \"" + value + "\" is not a frame rate from 1 to 1000 (e.g. 60, 60000/1001 or 29.97)");
        return true;
    }
    if (name == "--from")
        return SetMoment(name, value, &options->from, &options->hasFrom, error);
    if (name == "--to")
        return SetMoment(name, value, &options->to, &options->hasTo, error);
    if (name == "--shot-at")
    {
        // --shot-at may be repeated, so each moment is parsed into a local and appended. The has
        // flag is needed only for the call; a shotsAt that is not empty says the same.
        Moment at;
        bool has = false;
        if (!SetMoment(name, value, &at, &has, error))
            return false;
        options->shotsAt.push_back(at);
        return true;
    }
    if (name == "--every")
        return SetEvery(options, value, error);
    if (name == "--scene")
        return SetScene(options, value, error);
    if (name == "--size")
        return SetSize(options, value, error);
    if (name == "--msaa")
        return SetMsaa(options, value, error);
    if (name == "--jobs")
        return SetJobs(options, value, error);
    if (name == "--chunk")
        return SetChunk(options, value, error);
    if (name == "--part")
        return SetPart(options, value, error);
    if (name == "--chunks")
        return SetPath(name, value, &options->chunksDir, error);
    if (name == "--frames" || name == "--video" || name == "--storyboard" || name == "--wav" || name == "--scene-log")
        return SetOutput(options, name, value, error);
    return SetEncoderOption(options, name, value, error);
}

// Looks at the last four characters in lower case, so "sheet.PNG" passes. The length test comes
// first because substr would otherwise start before the beginning and throw.
bool EndsWithPng(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// The extension in lower case with its dot, "out/Music.WAV" giving ".wav"; empty when the file
// name has none. A dot in a folder name does not count, since only the last path component is
// looked at.
std::string Extension(const std::string& path)
{
    const std::string extension = std::filesystem::path(path).extension().string();
    std::string lowered;
    for (char c : extension)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// A WAV written under a name that says another kind of file would be taken for one.
bool CheckWavName(const RenderOptions& options, std::string* error)
{
    const std::string extension = Extension(options.wavFile);
    // Names without an extension are allowed, and so is "-", which is no file name at all. Any
    // other ending is refused, including a dot used for something else: "song.v2" has the
    // extension ".v2".
    if (options.wavFile.empty() || options.wavFile == "-" || extension.empty() || extension == ".wav")
        return true;
    return Refuse(error, "--wav: \"" + options.wavFile + "\" ends in " + extension +
                           ", but --wav writes WAV (16-bit PCM); name it .wav");
}

// Tells whether the run would produce anything. The chunks folder is not counted, so a --part or
// join run must name its outputs as well; --discard counts although it leaves no file, because the
// drawing itself is what it asks for.
bool AnyOutput(const RenderOptions& options)
{
    return !options.framesDir.empty() || !options.videoFile.empty() || !options.storyboardFile.empty() ||
           !options.wavFile.empty() || !options.sceneLogFile.empty() || !options.shotsAt.empty() ||
           options.discard;
}

// The first encoder option given, or null.
const char* EncoderOptionGiven(const EncoderSettings& encoder)
{
    // Empty fields can mean "not given" because the setters refuse empty values. With several
    // options given, the order of these tests decides which one the message of CheckCombination
    // names.
    if (!encoder.codec.empty())
        return "--video-codec";
    if (!encoder.crf.empty())
        return "--crf";
    if (!encoder.bitrate.empty())
        return "--bitrate";
    if (!encoder.preset.empty())
        return "--preset";
    if (!encoder.format.empty())
        return "--video-format";
    if (encoder.noAudio)
        return "--no-audio";
    return encoder.extraArgs.empty() ? nullptr : "--ffmpeg-args";
}

// Standard output ("-") is for --wav and --video only, and one of them.
bool CheckStdout(const RenderOptions& options, std::string* error)
{
    // Pointers rather than copies: the strings belong to options, which outlives the loop. A
    // further output that cannot be streamed belongs in this list.
    const std::pair<const char*, const std::string*> files[] = {
        {"--frames", &options.framesDir}, {"--storyboard", &options.storyboardFile}, {"--scene-log", &options.sceneLogFile}};
    for (const auto& [name, path] : files) {
        if (*path == "-")
            return Refuse(error, std::string(name) + ": \"-\" (standard output) is only for --wav and --video; name a file");
    }
    if (options.wavFile == "-" && options.videoFile == "-")
        return Refuse(error, "--wav and --video cannot both go to standard output");
    // ffmpeg usually picks the container from the file name, and "-" has no extension to go by, so
    // the format has to be spelled out.
    if (options.videoFile == "-" && options.encoder.format.empty())
        return Refuse(error, "--video -: name the container with --video-format (matroska, nut, mpegts, ...)");
    return true;
}

// Why a word of --ffmpeg-args (followed by next, "" at the end) cannot be passed on; ""
// when it can. ffmpeg keeps only the last filter graph of a stream, so the user's would
// replace the one that converts the frames' colours; and each chunk has an encoder of
// its own, in which a filter would start again. A pixel format is converted into by
// that filter, when it is a YUV one the colours can be tagged for.
std::string ReplacesColourWork(const std::string& word, const std::string& next)
{
    for (const char* name : {"vf", "filter", "filter_script", "filter_complex", "filter_complex_script", "lavfi"}) {
        // Each entry of the list is a bare option name without its dash; IsVideoOption does the
        // matching against the word as the user typed it.
        if (IsVideoOption(word, name))
            return "--ffmpeg-args: " + word + " is not passed on: the renderer converts the frames to the video's "
                   "colours with a filter of its own, which another would replace, and a filter would start again "
                   "in every chunk; filter the finished video with ffmpeg instead";
    }
    // The value of -pix_fmt is the following word, which is why next is needed. When the option is
    // the last word, next is empty and the message leaves out the space and the value.
    if (IsVideoOption(word, "pix_fmt") && !IsYuvFormat(next))
        return "--ffmpeg-args: " + word + (next.empty() ? "" : " " + next) + ": the frames are converted into YUV formats only (yuv420p, "
               "yuv444p, yuv420p10le ...), whose colours can be tagged; a lossless --video-codec such as ffv1 keeps "
               "them in RGB";
    return "";
}

// Options that only make sense together, checked once all are read.
bool CheckCombination(const RenderOptions& options, std::string* error)
{
    // A scene of 0 means --scene was not given. This comes first, so --timeline with an output is
    // refused for that reason before the output's own rules are looked at.
    if (options.timeline && (AnyOutput(options) || options.hasFrom || options.hasTo || options.scene != 0))
        return Refuse(error, "--timeline prints the cues and renders nothing; give it with --assets and --fps only");
    if (options.force && options.framesDir.empty())
        return Refuse(error, "--force needs --frames");
    if (options.hasEvery && options.storyboardFile.empty())
        return Refuse(error, "--every needs --storyboard");
    if (!options.storyboardFile.empty() && !EndsWithPng(options.storyboardFile))
        return Refuse(error, "--storyboard: \"" + options.storyboardFile + "\" must be a .png file");
    if (!CheckWavName(options, error))
        return false;
    // SetScene has filled in both ends of the range, and a time limit beside it would leave two
    // answers to where the capture begins and ends.
    if (options.scene != 0 && (options.hasFrom || options.hasTo))
        return Refuse(error, "--scene sets the interval itself; leave out --from and --to");
    if (!options.encoder.crf.empty() && !options.encoder.bitrate.empty())
        return Refuse(error, "--crf and --bitrate both set the video's quality; give one of them");
    // Without --video these settings would have nothing to act on and would be dropped silently;
    // the pointer returned both answers the question and names the option in the message.
    if (const char* option = EncoderOptionGiven(options.encoder); option && options.videoFile.empty())
        return Refuse(error, std::string(option) + " needs --video");
    if (!CheckStdout(options, error))
        return false;
    if (options.part != 0 && options.chunksDir.empty())
        return Refuse(error, "--part needs --chunks DIR, the folder its chunks go to");
    // join stores its folder in chunksDir as well, so it has to be exempted here or every join
    // would be refused for lacking --part.
    if (!options.chunksDir.empty() && options.part == 0 && !options.join)
        return Refuse(error, "--chunks needs --part K/N (or \"vorlak-render join DIR\" to join them)");
    if (options.join && options.part != 0)
        return Refuse(error, "join makes the outputs from the chunks; leave out --part");
    const std::vector<std::string>& words = options.encoder.extraArgs;
    // Every word is examined as if it were an option, values included, because the list does not
    // say which is which. The word after it is passed along for options that take a value, with ""
    // standing in after the last one.
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Options for one stream carry a specifier after a colon, so the prefix test also catches
        // forms such as "-pass:v".
        if (word == "-pass" || word == "-passlogfile" || word.rfind("-pass:", 0) == 0)
            return Refuse(error, "--ffmpeg-args: two-pass encoding is not offered (the chunks are encoded side by side)");
        if (const std::string why = ReplacesColourWork(word, i + 1 < words.size() ? words[i + 1] : ""); !why.empty())
            return Refuse(error, why);
    }
    // Left to the end so that a more specific complaint comes first: --force alone is told that it
    // needs --frames, not that there is nothing to do.
    if (!options.timeline && !AnyOutput(options))
        return Refuse(error, "nothing to do: ask for --frames, --video, --storyboard, --wav, --scene-log or --shot-at "
                           "(or --timeline; see --help)");
    return true;
}

} // namespace

// Expects the arguments without the program's name, which would be refused as an unexpected word.
// Fields no option names keep the value they came with, so *options should start out as a default
// RenderOptions. On false *error holds the reason, and *options may be partly filled and should
// not be used.
bool ParseRenderOptions(const std::vector<std::string>& givenArgs, RenderOptions* options,
                        std::string* error)
{
    std::vector<std::string> args = givenArgs;
    // "join DIR" is a word among the options, not the value of one.
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that takes a value and has no "=" owns the next word, so both are stepped
        // over: in "--frames join" the word is a folder name. Flags own nothing, so in "--verbose
        // join DIR" it is the command.
        if (args[i].rfind("--", 0) == 0 && args[i].find('=') == std::string::npos && !IsFlag(args[i])) {
            ++i;
            continue;
        }
        if (args[i] != "join" || options->join)
            continue;
        // The folder must follow directly. A word that begins with "--" is taken for the next
        // option, so "join --video a.mp4" is refused here instead of using "--video" as a folder.
        if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
            return Refuse(error, "join needs the chunks folder: vorlak-render join DIR [options]");
        options->join = true;
        options->chunksDir = args[i + 1];
        // Both words are removed, so the loop below sees only options: "join parts --wav a.wav"
        // becomes "--wav a.wav". The search ends with the first join; a second one stays in the
        // list and is refused below as an unexpected argument.
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    std::vector<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name.rfind("--", 0) != 0 && name != "-h")
            return Refuse(error, "unexpected argument \"" + name + "\" (see --help)");
        std::string value;
        // The first "=" separates name and value, so the value may contain more of them:
        // "--video=a=b.mp4" gives "a=b.mp4".
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // Flags are not entered in given, so repeating one is accepted and has no further effect.
        if (IsFlag(name)) {
            if (equals != std::string::npos)
                return Refuse(error, name + " takes no value");
            SetFlag(options, name);
            continue;
        }
        if (!KnownOption(name))
            return Refuse(error, "unknown option " + name + " (see --help)");
        // A second value would silently replace the first.
        if (name != "--shot-at" && std::find(given.begin(), given.end(), name) != given.end())
            return Refuse(error, name + " is given twice; give it once");
        given.push_back(name);
        if (equals == std::string::npos) {
            // A following word that begins with "--" counts as a forgotten value, so in "--video
            // --force" the complaint is about --video. A single dash passes, which "-" for
            // standard output and words such as "-tune film" need; a value that does begin with
            // "--" can be given with "=".
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return Refuse(error, name + " needs a value (see --help)");
            // Moving i here consumes the value, so the loop does not meet it again as an argument
            // of its own.
            value = args[++i];
        }
        if (!SetOption(options, name, value, error))
            return false;
    }
    // SetJobs refuses 0, so 0 here means --jobs was not given. jobsGiven stays false, which marks
    // the number as a default.
    if (options->jobs == 0)
        options->jobs = DefaultJobs();
    // Asking for help is enough by itself and need not name an output, so the combination check is
    // skipped. Mistakes found while reading the words, such as an unknown option, have already
    // been refused even with --help.
    return options->help || CheckCombination(*options, error);
}

int DefaultJobs()
{
    // sysconf gives -1 when it cannot tell the number of processors; the clamp turns that into 1
    // and also caps large machines at kMaxJobs, so the result is within the range --jobs accepts.
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    return static_cast<int>(std::clamp<long>(cores, 1, kMaxJobs));
}

// The text is a constant that lasts as long as the program, so the caller must not free it.
const char* RenderUsage()
{
    return kUsage;
}
