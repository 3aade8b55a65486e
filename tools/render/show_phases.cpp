// The table of scenes and phases.
#include "show_phases.h"

#include <cstddef>

// Holds the show's cue table and looks up the scene and the phase for a music position; both
// lookups scan the starts in ascending order and keep the last one passed, so every row must stay
// sorted.
const std::vector<ScenePhases>& ShowScenePhases()
{
    static const std::vector<ScenePhases> kScenePhases = {
        {1, {0, 60, 310, 500, 650}},   {2, {705, 770, 1150, 1270}}, {3, {1300, 1350, 1680, 1730}},
        {4, {1780, 1900, 2200}},       {5, {2300, 2350, 2700, 2850}}, {6, {2980, 3000, 3300}},
        {7, {3400, 3600, 3750}},       {8, {3900, 4000, 4250}},
    };
    return kScenePhases;
}

int SceneAt(uint32_t musicPos)
{
    const std::vector<ScenePhases>& table = ShowScenePhases();
    int scene = 1;
    for (std::size_t k = 1; k < table.size(); ++k) {
        // A cue itself still belongs to the earlier scene: 705 gives scene 1, 706 gives scene 2.
        if (musicPos > table[k].starts[0])
            scene = table[k].scene;
    }
    // The loop leaves scene at 8 for every position past 4500, so this returns 9.
    return musicPos > kShowEndCue ? scene + 1 : scene;
}

int PhaseAt(int scene, uint32_t musicPos)
{
    const std::vector<ScenePhases>& table = ShowScenePhases();
    if (scene < 1 || scene > static_cast<int>(table.size()))
        return -1;
    const std::vector<uint32_t>& starts = table[static_cast<std::size_t>(scene - 1)].starts;
    int phase = 0;
    for (std::size_t k = 1; k < starts.size(); ++k) {
        if (musicPos > starts[k])
            phase = static_cast<int>(k);
    }
    return phase;
}
