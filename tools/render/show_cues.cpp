// Moments of the show's cues, and the timeline printed from them.
#include "show_cues.h"

#include "render_progress.h"

#include <cstdio>

namespace {

std::string TimelineLine(const std::string& what, uint32_t cue, const MusicFormat& format, const FrameRate& rate)
{
    const uint64_t sample = CuePassedSample(cue, format);
    // The printed clock and the frame number both come from this one sample, so they cannot
    // disagree about the moment.
    const uint64_t frame = FirstFrameAtSample(sample, rate, format.sampleRate);
    char line[160];
    std::snprintf(line, sizeof line, "%-18s %6uu  %9s  %7llu\n", what.c_str(), cue,
                  FormatClock(sample * 1000 / format.sampleRate).c_str(), static_cast<unsigned long long>(frame));
    return line;
}

// The music unit as the timeline's heading writes it, "10 000".
std::string UnitBytesText()
{
    std::string digits = std::to_string(kMusicUnitBytes);
    // Works from the right, so an insertion never shifts the places still to come: 1234567 gets a
    // space at 4, then at 1, and reads "1 234 567".
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, " ");
    return digits;
}

} // namespace

uint64_t CuePassedSample(uint32_t cue, const MusicFormat& format)
{
    // Positions are whole units, so "past cue" means reaching cue + 1. Widening to 64 bits before
    // adding keeps the largest cue from wrapping to 0.
    return cue == 0 ? 0 : MomentSample({true, 0.0, uint64_t{cue} + 1}, format);
}

uint64_t ShowEndSample(const MusicFormat& format)
{
    return CuePassedSample(kShowEndCue, format);
}

std::string FormatTimeline(const MusicFormat& format, const FrameRate& rate)
{
    std::string text = "A phase begins once the music position (in units u of " + UnitBytesText() +
                       " bytes) passes its\n"
                       "cue; \"begins\" is that moment and \"frame\" the first frame showing it at " +
                       FormatFrameRate(rate) + " fps.\n\n";
    char heading[160];
    // The widths match TimelineLine's columns: 7 for the cue is its 6 digits and the letter u.
    // Change both together.
    std::snprintf(heading, sizeof heading, "%-18s %7s  %9s  %7s\n", "scene, phase", "cue", "begins", "frame");
    text += heading;
    for (const ScenePhases& scene : kShowScenePhases) {
        for (int phase = 0; phase < scene.phaseCount; ++phase) {
            const std::string what = "scene " + std::to_string(scene.scene) + ", phase " + std::to_string(phase);
            text += TimelineLine(what, scene.starts[phase], format, rate);
        }
    }
    return text + TimelineLine("end of the show", kShowEndCue, format, rate);
}
