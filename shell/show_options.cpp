// Parsing and acting on the show program's command line.
#include "show_options.h"

#include "asset_folder.h"
#include "version.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

const char kUsage[] =
    "Usage: vorlak [options]\n"
    "Plays the show full-screen with its music. Escape ends it; holding the Up arrow\n"
    "writes shot.tga into the current folder on every frame.\n"
    "\n"
    "  --assets DIR   folder holding 1.ase ... 6.ase, data and qnd.mp3\n"
    "                 (default: the current folder)\n"
    "  --version      the program's version\n"
    "  --help         this text\n"
    "\n"
    "Exit status: 0 when the show has ended, 2 for a bad command line.\n";

bool Fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

bool SetAssetFolderOption(const std::string& value, ShowOptions* options, std::string* error)
{
    std::error_code ignored;
    if (value.empty() || !std::filesystem::is_directory(value, ignored))
        return Fail(error, "--assets: \"" + value + "\" is not a folder");
    options->assetFolder = value;
    return true;
}

// Options that take a value.
bool TakesValue(const std::string& name)
{
    return name == "--assets";
}

bool SetValueOption(const std::string& name, const std::string& value, ShowOptions* options,
                    std::string* error)
{
    if (name == "--assets")
        return SetAssetFolderOption(value, options, error);
    return Fail(error, "unknown option " + name + " (see --help)");
}

// Options that stand alone.
bool IsFlag(const std::string& name)
{
    return name == "--help" || name == "--version";
}

bool SetFlag(const std::string& name, ShowOptions* options, std::string* error)
{
    if (name == "--help")
        options->help = true;
    else if (name == "--version")
        options->version = true;
    else if (TakesValue(name))
        return Fail(error, name + " needs a value");
    else
        return Fail(error, "unknown option " + name + " (see --help)");
    return true;
}

} // namespace

bool ParseShowOptions(const std::vector<std::string>& args, ShowOptions* options, std::string* error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0)
            return Fail(error, "unexpected argument \"" + arg + "\" (see --help)");
        const size_t equals = arg.find('=');
        if (equals != std::string::npos) {
            const std::string name = arg.substr(0, equals);
            if (IsFlag(name))
                return Fail(error, name + " takes no value");
            if (!SetValueOption(name, arg.substr(equals + 1), options, error))
                return false;
        } else if (TakesValue(arg) && i + 1 < args.size()) {
            if (!SetValueOption(arg, args[++i], options, error))
                return false;
        } else if (!SetFlag(arg, options, error)) {
            return false;
        }
    }
    return true;
}

const char* ShowUsage()
{
    return kUsage;
}

int PrepareShow(const std::vector<std::string>& args)
{
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(args, &options, &error)) {
        std::fprintf(stderr, "vorlak: %s\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(ShowUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vorlak %s\n", VORLAK_VERSION);
        return 0;
    }
    SetAssetFolder(options.assetFolder);
    return -1;
}
