// Process entry in the browser: the page has put the show's files in the working
// folder and starts the show at WinMain when the viewer clicks.
#include "platform_core.h"
#include "shell.h"
#include "show_options.h"

#include <emscripten/emscripten.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The page learns of the end itself: after the show's loop has yielded, main's return
// does not reach the runtime's exit.
EM_JS(void, PageShowEnded, (int status), { Module.vorlak.showEnded(status); });
// The page's URL options as command-line words, one a line.
EM_JS(void, PageCommandLine, (char* text, int size), { stringToUTF8(Module.vorlak.commandLine(), text, size); });
EM_JS(void, PageMessage, (const char* text), { Module.vorlak.showMessage("Error", UTF8ToString(text)); });

std::vector<std::string> CommandLine()
{
    static char text[1024];
    PageCommandLine(text, sizeof text);
    std::vector<std::string> words;
    std::istringstream lines(text);
    for (std::string word; std::getline(lines, word);)
        words.push_back(word);
    return words;
}

} // namespace

int main()
{
    // The URL's viewing options, checked as the native program checks its command line;
    // a bad one is shown on the page and the show does not start.
    const std::vector<std::string> words = CommandLine();
    ShowOptions options;
    std::string error;
    if (!ParseShowOptions(words, &options, &error)) {
        PageMessage(("the page's options: " + error).c_str());
        PageShowEnded(2);
        return 2;
    }
    PrepareShow(words);
    const int status = WinMain(GetModuleHandleA(NULL), NULL, const_cast<char*>(""), SW_SHOW);
    PageShowEnded(status);
    return status;
}

// For the page and its tests: the music position the show read last, and how many
// scene routines have begun (each takes the window's device context once, on its first
// run; start-up takes it first).
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t VorlakMusicPos()
{
    return g_musicPos;
}

extern "C" EMSCRIPTEN_KEEPALIVE int VorlakScenesBegun()
{
    return CoreGetDcCount() > 0 ? CoreGetDcCount() - 1 : 0;
}
