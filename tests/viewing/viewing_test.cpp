// The live show's viewing choices on the headless backends: a later start, one scene,
// the show on repeat, pauses and the picture's delay, each held frame by frame against a
// run from the first note on the same clock.
#include "asset_folder.h"
#include "fixed_clock.h"
#include "gl_record.h"
#include "shell.h"
#include "show_timeline.h"
#include "show_viewing.h"
#include "test_support.h"
#include "viewing_fixture.h"
#include "virtual_audio.h"
#include "virtual_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

constexpr FrameRate kRate = {60, 1}; // the clock a later start is reached on
constexpr uint32_t kSampleRate = 44100;
constexpr uint32_t kFrameBytes = 4;

// The presents of the view made ready again, between the music's restart and the first
// frame of a later start's run.
constexpr uint64_t kViewPresent = UINT64_MAX;

struct ShownFrame {
    int run;          // 0, then 1 ... each time the show started again
    uint64_t frame;   // on the fixed-rate clock, from the first note (or kViewPresent)
    uint32_t musicPos;
    uint64_t digest;  // of the frame's GL calls
};

// How time moves between frames: the renderer's timeline (clock and music set for each
// frame), or a wall clock that runs on by a frame at each present and through every
// Sleep, the music following it.
enum class Driving { Timeline, WallClock };

struct Script {
    ShowViewing viewing;
    Driving driving = Driving::Timeline;
    std::map<uint64_t, int> pauses; // present -> naps before Space is pressed again
    uint64_t stopAfter = 0;         // presents, then the quit message; 0 to the end
    uint64_t stopInSecondRun = 0;   // presents of the second run, then the quit message
    // Timeline: frames the clock and the music move on by at each nap the frames run
    // unseen take while the music plays (a catch-up that takes time).
    uint64_t framesEachUnseenNap = 0;
};

// The frames before a later start have run unseen.
struct CaughtUp {
    uint64_t firstShown; // the frame shown next
    uint64_t reached;    // the frame the driver's clock and music had moved on to
    size_t plays;        // BASS_StreamPlay calls so far
    uint32_t position;   // the music's position then
};

struct Played {
    std::vector<ShownFrame> frames;
    std::vector<CaughtUp> caughtUp;
    size_t plays = 0; // BASS_StreamPlay calls
    int naps = 0;
    int result = -1; // RunViewedShow's
};

void Tap(int virtualKey)
{
    PressKey(virtualKey);
    ReleaseKey(virtualKey);
}

class ViewingTest : public ViewingFixture {
protected:
    ViewingTest() : ViewingFixture("viewing") {}

    static const Played& FromTheFirstNote()
    {
        static const Played played = Play({});
        return played;
    }

    static Played Play(const Script& script)
    {
        ResetHeadlessShow();
        SetShowViewing(script.viewing);
        Played played;
        int run = 0;
        uint64_t frame = 0, presents = 0, secondRunPresents = 0;
        uint64_t reached = 0; // Timeline: the frame whose moment the clock and music are at
        size_t callsSeen = 0, plays = 0, playsAtPresent = 0;
        // A later start: the run begins when the catch-up is over. A play of the music
        // after a run has shown frames is the show starting again: the view is made ready
        // (presents not on the clock) and the frames before the start run unseen.
        uint64_t liveSinceCaughtUp = 0;
        bool restarting = false;
        int napsLeft = 0;
        const auto countPlays = [&] {
            const std::vector<std::string>& calls = VirtualAudioCalls();
            for (; callsSeen < calls.size(); ++callsSeen)
                plays += calls[callsSeen] == "BASS_StreamPlay";
        };
        SetCatchUpHook([&](uint64_t first) {
            GlRecordTake(); // the frames run unseen
            frame = first;
            countPlays();
            played.caughtUp.push_back({first, reached, plays, BASS_ChannelGetPosition(g_stream)});
            run = static_cast<int>(played.caughtUp.size()) - 1;
            liveSinceCaughtUp = 0;
            restarting = false;
        });
        GlRecordStart(false);
        EXPECT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
        GlRecordTake();
        if (script.driving == Driving::Timeline)
            VirtualAudioSetPosition(0);
        VirtualSetSleepHook([&](DWORD) {
            ++played.naps;
            if (napsLeft > 0 && --napsLeft == 0)
                Tap(VK_SPACE);
            if (script.framesEachUnseenNap > 0 && ViewingUnseen() && restarting) {
                reached += script.framesEachUnseenNap;
                VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(reached, kRate)));
                VirtualAudioSetPosition(FrameSample(reached, kRate, kSampleRate) * kFrameBytes);
            }
        });
        VirtualSetPresentHook([&](uint64_t) {
            countPlays();
            const bool playedAgain = plays > playsAtPresent;
            playsAtPresent = plays;
            if (!ViewingStartsLater(script.viewing)) {
                // A new start of the music after the first is the show beginning again.
                if (static_cast<int>(plays) - 1 > run) {
                    run = static_cast<int>(plays) - 1;
                    frame = 0;
                }
            } else if (playedAgain && liveSinceCaughtUp > 0) {
                restarting = true;
                // Where the music restarted, on the clock.
                reached = FirstFrameAtSample(BASS_ChannelGetPosition(g_stream) / kFrameBytes, kRate, kSampleRate);
            }
            const std::vector<GlCall> frameCalls = GlRecordTake();
            played.frames.push_back({run, restarting ? kViewPresent : frame, g_musicPos,
                                     DigestGlCalls(frameCalls.data(), frameCalls.size())});
            ++presents;
            secondRunPresents += run == 1;
            if (script.stopInSecondRun != 0 && secondRunPresents >= script.stopInSecondRun)
                StopHeadlessShow();
            if (restarting)
                return; // the clock stays where the music restarted
            ++frame;
            ++liveSinceCaughtUp;
            if (script.driving == Driving::Timeline) {
                VirtualSetTickCount(g_startTick + static_cast<DWORD>(FrameMilliseconds(frame, kRate)));
                VirtualAudioSetPosition(FrameSample(frame, kRate, kSampleRate) * kFrameBytes);
            } else {
                VirtualSetTickCount(GetTickCount() + static_cast<DWORD>(FrameMilliseconds(presents, kRate) -
                                                                        FrameMilliseconds(presents - 1, kRate)));
            }
            if (const auto pause = script.pauses.find(presents); pause != script.pauses.end()) {
                Tap(VK_SPACE);
                napsLeft = pause->second;
            }
            if (script.stopAfter != 0 && presents >= script.stopAfter)
                StopHeadlessShow();
        });
        played.result = RunViewedShow();
        countPlays();
        played.plays = plays;
        VirtualSetPresentHook(nullptr);
        VirtualSetSleepHook(nullptr);
        EndShow();
        GlRecordStop();
        SetCatchUpHook(nullptr);
        return played;
    }

    // Every frame of later is the frame of the same number in the run from the first note.
    static void ExpectSameFrames(const std::vector<ShownFrame>& later, const std::vector<ShownFrame>& reference)
    {
        for (const ShownFrame& shown : later) {
            ASSERT_LT(shown.frame, reference.size());
            const ShownFrame& expected = reference[shown.frame];
            ASSERT_EQ(shown.musicPos, expected.musicPos) << "frame " << shown.frame;
            ASSERT_EQ(shown.digest, expected.digest) << "frame " << shown.frame << " at " << shown.musicPos << "u";
        }
    }

};

Moment At(const char* text)
{
    Moment moment;
    EXPECT_TRUE(ParseMoment(text, &moment)) << text;
    return moment;
}

// At a scene change (scene 6 begins past 2980u), at a phase change (scene 3's second
// phase past 1350u) and in the middle of scene 5's third phase, where the scene draws
// from the shared random sequence as it runs.
TEST_F(ViewingTest, LaterStartShowsFromThereWhatARunFromTheFirstNoteShows)
{
    const std::vector<ShownFrame>& reference = FromTheFirstNote().frames;
    ASSERT_FALSE(reference.empty());
    for (const char* from : {"2981u", "1351u", "2:40.25"}) {
        SCOPED_TRACE(from);
        Script script;
        script.viewing.hasFrom = true;
        script.viewing.from = At(from);
        const Played later = Play(script);
        ASSERT_FALSE(later.frames.empty());
        const uint64_t first = FirstFrameAtSample(MomentSample(script.viewing.from, {kSampleRate, kFrameBytes}),
                                                  kRate, kSampleRate);
        EXPECT_EQ(later.frames.front().frame, first);
        EXPECT_GE(later.frames.front().musicPos * 10000ull, MomentSample(script.viewing.from, {kSampleRate, kFrameBytes}) * 4 - 10000);
        ExpectSameFrames(later.frames, reference);
        EXPECT_EQ(later.frames.back().frame, reference.back().frame);
        EXPECT_EQ(later.result, 1);
    }
}

TEST_F(ViewingTest, OneSceneRunsFromItsFirstCueToItsLast)
{
    const std::vector<ShownFrame>& reference = FromTheFirstNote().frames;
    for (int scene : {1, 4, 8}) {
        SCOPED_TRACE(scene);
        Script script;
        script.viewing.scene = scene;
        const Played one = Play(script);
        ASSERT_FALSE(one.frames.empty());
        uint64_t firstOfScene = reference.size(), lastOfScene = 0;
        for (const ShownFrame& shown : reference) {
            if (SceneAt(shown.musicPos) == scene) {
                firstOfScene = std::min(firstOfScene, shown.frame);
                lastOfScene = shown.frame;
            }
        }
        EXPECT_EQ(one.frames.front().frame, firstOfScene);
        EXPECT_EQ(one.frames.back().frame, lastOfScene);
        ExpectSameFrames(one.frames, reference);
        EXPECT_EQ(one.result, 1);
    }
}

// Paused at the first frames, in scene 2 and in scene 5 (which draws from the random
// sequence as it runs), for a moment and for seconds: the show sees no time pass.
TEST_F(ViewingTest, PausesLeaveTheSequenceOfDrawnMomentsAsItWas)
{
    Script steady;
    steady.driving = Driving::WallClock;
    const Played unpaused = Play(steady);
    Script paused = steady;
    paused.pauses = {{3, 1}, {3000, 40}, {9500, 500}};
    const Played played = Play(paused);
    EXPECT_EQ(played.naps, 541);
    ASSERT_EQ(played.frames.size(), unpaused.frames.size());
    for (size_t i = 0; i < unpaused.frames.size(); ++i) {
        ASSERT_EQ(played.frames[i].musicPos, unpaused.frames[i].musicPos) << "frame " << i;
        ASSERT_EQ(played.frames[i].digest, unpaused.frames[i].digest) << "frame " << i;
    }
}

// Up held while paused writes the shot; Escape during a pause ends the show at once,
// with nothing more drawn.
TEST_F(ViewingTest, WhilePausedUpWritesTheShotAndEscapeEndsTheShow)
{
    ResetHeadlessShow();
    ASSERT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
    uint64_t presents = 0;
    int naps = 0;
    VirtualSetPresentHook([&](uint64_t) {
        VirtualSetTickCount(GetTickCount() + 16);
        if (++presents == 100)
            Tap(VK_SPACE);
    });
    VirtualSetSleepHook([&](DWORD) {
        ++naps;
        if (naps == 2)
            PressKey(VK_UP);
        if (naps == 3)
            ReleaseKey(VK_UP);
        if (naps == 5)
            PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(RunViewedShow(), 0);
    EXPECT_EQ(naps, 5);
    EXPECT_EQ(presents, 100u);
    std::error_code missing;
    EXPECT_EQ(std::filesystem::file_size("shot.tga", missing), 921618u);
    VirtualSetPresentHook(nullptr);
    VirtualSetSleepHook(nullptr);
    EndShow();
}

// A press of Escape that comes and goes within one frame's pump (the frame that starts
// the music again on repeat is that long) ends a viewed show after that frame, as a held
// one does; the show without options forgets it, as it always has.
TEST_F(ViewingTest, EscapeTappedWithinOneFrameEndsAViewedShowAfterThatFrame)
{
    struct Case {
        const char* name;
        ShowViewing viewing;
        uint64_t presents; // when the show ends
    };
    ShowViewing loop;
    loop.loop = true;
    ShowViewing later;
    later.hasFrom = true;
    later.from = At("2:00");
    for (const Case& c : {Case{"--loop", loop, 101}, Case{"--from 2:00", later, 101}, Case{"no option", {}, 300}}) {
        SCOPED_TRACE(c.name);
        ResetHeadlessShow();
        SetShowViewing(c.viewing);
        ASSERT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
        uint64_t presents = 0;
        bool tapped = false;
        VirtualSetPresentHook([&](uint64_t) {
            VirtualSetTickCount(GetTickCount() + 16);
            if (ViewingUnseen())
                return;
            if (++presents == 100) {
                Tap(VK_ESCAPE);
                tapped = true;
            }
            if (presents == 300)
                StopHeadlessShow();
        });
        EXPECT_EQ(RunViewedShow(), 0);
        EXPECT_TRUE(tapped);
        EXPECT_EQ(presents, c.presents);
        EXPECT_EQ(g_keys[VK_ESCAPE], 0);
        VirtualSetPresentHook(nullptr);
        EndShow();
    }
    SetShowViewing({});
}

// On repeat, Escape pressed in the frame that passes the end's cue ends the show there,
// where a scene's end forgets it: --scene 8 --loop plays once.
TEST_F(ViewingTest, EscapeInTheFrameThatEndsAPassOnRepeatEndsTheShow)
{
    ResetHeadlessShow();
    ShowViewing viewing;
    viewing.scene = 8;
    viewing.loop = true;
    SetShowViewing(viewing);
    ASSERT_EQ(StartShow(GetModuleHandleA(NULL)), 1);
    uint64_t presents = 0;
    bool pressed = false;
    VirtualSetPresentHook([&](uint64_t) {
        VirtualSetTickCount(GetTickCount() + 16);
        if (ViewingUnseen())
            return;
        // The next frame reads a position past scene 8's last cue (4500 units).
        if (!pressed && BASS_ChannelGetPosition(g_stream) / kMusicUnitBytes > 4500) {
            PressKey(VK_ESCAPE);
            pressed = true;
        }
        if (++presents == 5000)
            StopHeadlessShow();
    });
    EXPECT_EQ(RunViewedShow(), 0);
    EXPECT_TRUE(pressed);
    EXPECT_LT(presents, 5000u) << "the show started again";
    const std::vector<std::string>& calls = VirtualAudioCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "BASS_StreamPlay"), 1);
    ReleaseKey(VK_ESCAPE);
    VirtualSetPresentHook(nullptr);
    EndShow();
    SetShowViewing({});
}

TEST_F(ViewingTest, LoopStartsAgainFromTheFirstNoteWithAFreshState)
{
    const std::vector<ShownFrame>& reference = FromTheFirstNote().frames;
    Script script;
    script.viewing.loop = true;
    // Into scene 3 of the second run, whose set-up draws from the random sequence.
    script.stopAfter = reference.size() + 5000;
    const Played looped = Play(script);
    std::vector<ShownFrame> second;
    for (const ShownFrame& shown : looped.frames) {
        if (shown.run == 1)
            second.push_back(shown);
    }
    ASSERT_GT(second.size(), 4500u);
    EXPECT_EQ(second.front().frame, 0u);
    EXPECT_EQ(SceneAt(second.back().musicPos), 3);
    ExpectSameFrames(second, reference);
    EXPECT_EQ(VirtualDisplaySwitchCount(), 1);
    EXPECT_EQ(looped.result, 0);
}

// A later start on repeat (from 4:13, and scene 8): the music goes back to the start as
// soon as the end is reached, before the frames before it run unseen again. With no time
// passing meanwhile the second run shows the first run's frames. Where the clock and the
// music move on while those frames run (so many frames at each of their naps), the
// second run goes on live at the frame the music has reached; where the music got too far
// for that (past half of the run), it starts at the start again with the first frame.
// Either way every frame shown is the frame a run from the first note shows there.
TEST_F(ViewingTest, LaterStartOnRepeatRestartsTheMusicAtOnceAndGoesOnWhereItHasGot)
{
    const std::vector<ShownFrame>& reference = FromTheFirstNote().frames;
    enum class Then { SameFrames, WhereTheMusicIs, MusicFromTheStartAgain };
    struct Case {
        const char* from; // or
        int scene;
        uint64_t framesEachNap;
        Then then;
    };
    for (const Case& c : {Case{"4:13", 0, 0, Then::SameFrames}, Case{nullptr, 8, 0, Then::SameFrames},
                          Case{nullptr, 8, 2, Then::WhereTheMusicIs},
                          Case{"4:13", 0, 3, Then::MusicFromTheStartAgain}}) {
        SCOPED_TRACE(testing::Message() << (c.from ? c.from : "scene ") << c.scene << ", " << c.framesEachNap
                                        << " frames each nap");
        Script script;
        script.viewing.loop = true;
        script.viewing.hasFrom = c.from != nullptr;
        if (c.from)
            script.viewing.from = At(c.from);
        script.viewing.scene = c.scene;
        script.framesEachUnseenNap = c.framesEachNap;
        script.stopInSecondRun = 60;
        const Played looped = Play(script);
        std::vector<ShownFrame> first, second;
        size_t viewPresents = 0;
        for (const ShownFrame& shown : looped.frames) {
            if (shown.frame == kViewPresent)
                ++viewPresents;
            else
                (shown.run == 0 ? first : second).push_back(shown);
        }
        ASSERT_EQ(looped.caughtUp.size(), 2u);
        ASSERT_FALSE(first.empty());
        ASSERT_GE(second.size(), 50u);
        EXPECT_GT(viewPresents, 0u);
        // The first start plays the music once the frames before it have run; the
        // restart played it (the second time) before they ran again.
        EXPECT_EQ(looped.caughtUp[0].plays, 0u);
        EXPECT_EQ(looped.caughtUp[1].plays, 2u);
        EXPECT_EQ(looped.plays, c.then == Then::MusicFromTheStartAgain ? 3u : 2u);
        EXPECT_EQ(second.front().frame, looped.caughtUp[1].firstShown);
        ExpectSameFrames(second, reference);
        if (c.then == Then::WhereTheMusicIs) {
            EXPECT_GT(second.front().frame, first.front().frame);
            EXPECT_EQ(second.front().frame, looped.caughtUp[1].reached);
        } else {
            if (c.then == Then::SameFrames)
                EXPECT_EQ(looped.caughtUp[1].position,
                          FrameSample(first.front().frame, kRate, kSampleRate) * kFrameBytes);
            else
                EXPECT_GT(looped.caughtUp[1].reached, first.back().frame);
            for (size_t i = 0; i < second.size() && i < first.size(); ++i) {
                ASSERT_EQ(second[i].frame, first[i].frame) << "frame " << i;
                ASSERT_EQ(second[i].digest, first[i].digest) << "frame " << i;
            }
        }
        EXPECT_EQ(looped.result, 0);
    }
}

// With the picture 100 ms late (six frames at 60 fps) the music stays at its first
// moment for six frames more, and from the second scene on (which reads the tick clock
// afresh, as every scene does when it begins) each frame shows what the run without
// delay showed six frames earlier.
TEST_F(ViewingTest, AudioDelayShowsThePictureThatMuchLater)
{
    const std::vector<ShownFrame>& reference = FromTheFirstNote().frames;
    Script script;
    script.viewing.audioDelayMs = 100;
    const Played delayed = Play(script);
    ASSERT_EQ(delayed.frames.size(), reference.size() + 6);
    size_t secondScene = 0;
    while (secondScene < reference.size() && SceneAt(reference[secondScene].musicPos) < 2)
        ++secondScene;
    ASSERT_LT(secondScene, reference.size());
    for (size_t i = 0; i <= secondScene; ++i)
        ASSERT_EQ(delayed.frames[i + 6].musicPos, reference[i].musicPos) << "frame " << i + 6;
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(delayed.frames[i].musicPos, 0u);
    for (size_t i = secondScene + 6; i < delayed.frames.size(); ++i) {
        const ShownFrame& expected = reference[i - 6];
        ASSERT_EQ(delayed.frames[i].musicPos, expected.musicPos) << "frame " << i;
        ASSERT_EQ(delayed.frames[i].digest, expected.digest) << "frame " << i;
    }
}

} // namespace
