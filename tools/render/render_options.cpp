// Parsing and checking the renderer's command line.
#include "render_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

const char kUsage[] =
    "Usage: vorlak-render [options]\n"
    "Runs the show offline on a virtual clock and captures what it presents. Frame n is\n"
    "presented n x 1000 / fps ms after the music starts, with the music position at the\n"
    "same moment, so the same assets, fps and build always give the same frames.\n"
    "\n"
    "  --assets DIR         folder holding 1.ase ... 6.ase, data and qnd.mp3 (default: .)\n"
    "  --fps N              frames per second: 60 (default), 60000/1001, 29.97, ...\n"
    "  --from T, --to T     capture only [T1, T2): seconds of music (12.5) or music\n"
    "                       units with a u suffix (705u = position 7 050 000 bytes).\n"
    "                       Earlier frames are still run, just not captured.\n"
    "  --frames DIR         write every captured frame as DIR/frame-NNNNNN.png (640x480,\n"
    "                       NNNNNN = frame number counted from the first note)\n"
    "  --video FILE         encode the captured frames and the music of the same interval\n"
    "                       with ffmpeg (container and codecs from the file name, e.g.\n"
    "                       .mp4 or .mkv)\n"
    "  --storyboard FILE    a PNG sheet with one labelled frame from every phase of every\n"
    "                       scene, shortly after the cue that starts it\n"
    "  --every SECONDS      with --storyboard: a frame every SECONDS instead\n"
    "  --wav FILE           the music of the captured interval as a WAV file, starting at\n"
    "                       the first captured frame and lasting as long as the frames\n"
    "  --shot-at T          hold the Up key for one frame at T, as a viewer would: the\n"
    "                       show writes shot.tga into the current folder\n"
    "  --scene-log FILE     one line per scene routine: its first and last frame\n"
    "  --version            the program's version\n"
    "  --help               this text\n"
    "\n"
    "A progress bar is drawn on stderr when it is a terminal. Ctrl+C stops at the next\n"
    "frame and finishes every output. Exit status: 0 done, 1 the show or an output\n"
    "failed, 2 bad command line or unwritable output, 130 interrupted.\n";

bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

bool SetMoment(const std::string& name, const std::string& value, Moment* moment, bool* has,
               std::string* error)
{
    if (!ParseMoment(value, moment))
        return Fail(error, name + ": \"" + value + "\" is not a time (seconds such as 12.5, or music units such as 705u)");
    *has = true;
    return true;
}

bool SetPath(const std::string& name, const std::string& value, std::string* path, std::string* error)
{
    if (value.empty())
        return Fail(error, name + " needs a file or folder name");
    *path = value;
    return true;
}

bool SetEvery(RenderOptions* options, const std::string& value, std::string* error)
{
    char* end = nullptr;
    const double seconds = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0' || !std::isfinite(seconds) || seconds < 0.01 || seconds > 1e5)
        return Fail(error, "--every: \"" + value + "\" is not a number of seconds (0.01 or more)");
    options->hasEvery = true;
    options->everySeconds = seconds;
    return true;
}

bool KnownOption(const std::string& name)
{
    static const char* const kNames[] = {"--assets", "--fps", "--from", "--to", "--frames", "--video",
                                         "--storyboard", "--every", "--wav", "--shot-at", "--scene-log"};
    for (const char* known : kNames) {
        if (name == known)
            return true;
    }
    return false;
}

bool SetOption(RenderOptions* options, const std::string& name, const std::string& value,
               std::string* error)
{
    if (name == "--assets")
        return SetPath(name, value, &options->assetsDir, error);
    if (name == "--fps") {
        if (!ParseFrameRate(value, &options->fps))
            return Fail(error, "--fps: \"" + value + "\" is not a frame rate from 1 to 1000 (e.g. 60, 60000/1001 or 29.97)");
        return true;
    }
    if (name == "--from")
        return SetMoment(name, value, &options->from, &options->hasFrom, error);
    if (name == "--to")
        return SetMoment(name, value, &options->to, &options->hasTo, error);
    if (name == "--shot-at")
        return SetMoment(name, value, &options->shotAt, &options->hasShotAt, error);
    if (name == "--every")
        return SetEvery(options, value, error);
    if (name == "--frames")
        return SetPath(name, value, &options->framesDir, error);
    if (name == "--video")
        return SetPath(name, value, &options->videoFile, error);
    if (name == "--storyboard")
        return SetPath(name, value, &options->storyboardFile, error);
    if (name == "--wav")
        return SetPath(name, value, &options->wavFile, error);
    if (name == "--scene-log")
        return SetPath(name, value, &options->sceneLogFile, error);
    return Fail(error, "unknown option " + name + " (see --help)");
}

bool EndsWithPng(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".png";
}

// Options that only make sense together, checked once all are read.
bool CheckCombination(const RenderOptions& options, std::string* error)
{
    if (options.hasEvery && options.storyboardFile.empty())
        return Fail(error, "--every needs --storyboard");
    if (!options.storyboardFile.empty() && !EndsWithPng(options.storyboardFile))
        return Fail(error, "--storyboard: \"" + options.storyboardFile + "\" must be a .png file");
    return true;
}

} // namespace

bool ParseRenderOptions(const std::vector<std::string>& args, RenderOptions* options,
                        std::string* error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name == "--help" || name == "-h") {
            options->help = true;
            continue;
        }
        if (name.rfind("--", 0) != 0)
            return Fail(error, "unexpected argument \"" + name + "\" (see --help)");
        std::string value;
        const size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        if (!KnownOption(name))
            return Fail(error, "unknown option " + name + " (see --help)");
        if (equals == std::string::npos) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                return Fail(error, name + " needs a value (see --help)");
            value = args[++i];
        }
        if (!SetOption(options, name, value, error))
            return false;
    }
    return CheckCombination(*options, error);
}

const char* RenderUsage()
{
    return kUsage;
}
