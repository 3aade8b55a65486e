// The page around the show: checks that the browser can play it, loads the program
// and the show's files with a progress bar, prepares the music, starts the show on a
// click or a tap (browsers allow sound only after one), and offers what the program
// asks of the page: message boxes, the cursor, the canvas's size, the next frame, the
// music through Web Audio, shot.tga as a download. Everything it fetches is in its own
// folder, fetched once: after loading it plays again without a network.
"use strict";

// --- The page's URL options, every one read here ------------------------------------------
//   ?fps=25          the show on a fixed-rate virtual clock in a 640x480 canvas, as
//                    vorlak-render runs it
//   &capture=15,100  keeps those frames for a test (window.vorlakCaptured)
//   ?from=1:30       the show from that moment (as vorlak --from takes it)
//   ?scene=6         scene 6 alone (vorlak --scene)
//   &loop=1          from the start again after the end (vorlak --loop)
//   &audio-delay=80  the picture that many ms later (vorlak --audio-delay)
// Space pauses and resumes the show, as in the native program.
function ReadOptions(search) {
    const params = new URLSearchParams(search);
    const commandLine = [];
    for (const name of ["from", "scene", "audio-delay"]) {
        if (params.has(name))
            commandLine.push("--" + name, params.get(name));
    }
    if (params.get("loop") === "1")
        commandLine.push("--loop");
    return {
        fps: params.get("fps") || "",
        capture: new Set((params.get("capture") || "").split(",").filter((f) => f !== "").map(Number)),
        commandLine,
    };
}
const options = ReadOptions(location.search);

const kManifest = "files.json"; // every file below with its size in bytes, written by the build
const kProgramFiles = ["vorlak.js", "vorlak.wasm"];
const kShowFiles = ["1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase", "data", "qnd.mp3"];
const kAudioAnswerMs = 1600;  // an audio output not running by then counts as none; the
                              // show starts up meanwhile, its first frame within 2 s
const kDecodeLimitMs = 30000; // music not decoded by then counts as undecodable
const kControlsShownMs = 3000;
const kKeyHeldMs = 250;       // a press of the page's controls, at the least
const kEscape = 27, kUp = 38;

const $ = (id) => document.getElementById(id);
const Delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

window.vorlakState = "checking"; // checking, loading, ready, starting, running, ended, unavailable, failed
window.vorlakCaptured = {};      // frame -> base64 of its RGBA rows, bottom row first
window.vorlakShowsStarted = 0;   // how many times the program's main was called
window.vorlakStartSeconds = -1;  // from the last click to the show's first frame
window.vorlakFramesPresented = 0; // frames the program has shown, over every run
window.vorlakAudioState = () =>
    audio.context ? audio.context.state + (audio.buffer ? " decoded" : " silent") : "no audio";

const audio = { context: null, buffer: null, source: null, gain: null, startTime: 0, answer: null };
const kRestartFadeSeconds = 0.01; // music played again while it plays fades over this
const loaded = {};    // file name -> its bytes
let program = null;   // a program instance made and filled, not yet started
let canvas = $("canvas");
let shotTime = 0;
let clickTime = 0;
let controlsTimer = 0;

// --- What the program calls -------------------------------------------------------------

const vorlak = {
    options,
    showMessage(caption, text) {
        const box = document.createElement("div");
        box.className = "message";
        box.innerHTML = "<b></b><span></span>";
        box.firstChild.textContent = caption;
        box.lastChild.textContent = text;
        box.onclick = () => box.remove();
        $("messages").appendChild(box);
        console.log(caption + ": " + text);
    },
    showCursor(shown) {
        canvas.style.cursor = shown ? "" : "none";
    },
    outputWidth() {
        return options.fps ? 640 : Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
    },
    outputHeight() {
        return options.fps ? 480 : Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
    },
    // On the virtual clock the show runs as fast as the browser lets it, yielding at
    // every frame; in real time each frame waits for the display's next one.
    nextFrame(virtualClock) {
        if (!virtualClock)
            return new Promise((resolve) => requestAnimationFrame(() => resolve()));
        return new Promise((resolve) => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        });
    },
    framePresented(frame) {
        window.vorlakFramesPresented += 1;
        if (window.vorlakState === "running" && !$("starting").classList.contains("hidden")) {
            $("starting").classList.add("hidden");
            window.vorlakStartSeconds = (performance.now() - clickTime) / 1000;
        }
        if (options.fps && options.capture.has(frame))
            KeepFrame(frame);
        OfferShot();
    },
    showEnded(status) {
        Ended(status);
    },
    // The viewing options of the URL as the program's command line, one word a line.
    commandLine() {
        return options.commandLine.join("\n");
    },
    // Answers once the audio output has answered the click (or was given up).
    async audioInit() {
        await audio.answer;
        return audio.context !== null;
    },
    // Without audio output the stream still opens and plays silently, by the clock, as
    // the native layers' do without a sound device.
    audioOpen(name) {
        if (name !== "qnd.mp3" || !Module.FS.analyzePath(name).exists)
            return 2; // the file could not be opened
        return audio.buffer || !audio.context ? 0 : 6; // decoded, or not music the browser decodes
    },
    audioPlay(fromSeconds) {
        if (!audio.context || !audio.buffer)
            return false;
        const playing = audio.source && audio.context.state === "running";
        if (audio.context.state === "suspended")
            audio.context.resume(); // paused, then played again from the start
        const start = audio.context.currentTime + 0.05;
        const gain = audio.context.createGain();
        if (playing) {
            // Played again while it plays (the show on repeat): the music goes on up to the
            // new start and fades out under its first 10 ms, which fade in: no cut, no gap.
            const fadeEnd = start + kRestartFadeSeconds;
            audio.gain.gain.setValueAtTime(1, start);
            audio.gain.gain.linearRampToValueAtTime(0, fadeEnd);
            audio.source.stop(fadeEnd);
            gain.gain.setValueAtTime(0, start);
            gain.gain.linearRampToValueAtTime(1, fadeEnd);
        } else if (audio.source) {
            audio.source.stop();
        }
        audio.source = audio.context.createBufferSource();
        audio.source.buffer = audio.buffer;
        audio.source.connect(gain);
        gain.connect(audio.context.destination);
        audio.gain = gain;
        audio.startTime = start;
        audio.source.start(start, fromSeconds);
        return true;
    },
    // The context's clock stands still while it is suspended, and the position with it.
    audioPause(paused) {
        if (paused)
            audio.context.suspend();
        else
            audio.context.resume();
    },
    audioPlayedSeconds() {
        const latency = audio.context.outputLatency || audio.context.baseLatency || 0;
        return audio.context.currentTime - audio.startTime - latency;
    },
    audioStop() {
        if (audio.source) {
            audio.source.stop();
            audio.source = null;
            audio.gain = null;
        }
    },
};

function KeepFrame(frame) {
    const gl = canvas.getContext("webgl2");
    const pixels = new Uint8Array(640 * 480 * 4);
    gl.readPixels(0, 0, 640, 480, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000)
        text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    window.vorlakCaptured[frame] = btoa(text);
}

// shot.tga, rewritten on every frame the Up key is held, as a download.
function OfferShot() {
    const file = Module.FS.analyzePath("shot.tga");
    if (!file.exists || file.object.timestamp === shotTime)
        return;
    shotTime = file.object.timestamp;
    const link = $("shot");
    if (link.href)
        URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([Module.FS.readFile("shot.tga")], { type: "image/x-tga" }));
    link.classList.remove("hidden");
}

// --- What the browser must offer -----------------------------------------------------------

function HasWebGl2() {
    try {
        const gl = document.createElement("canvas").getContext("webgl2");
        if (!gl)
            return false;
        const lose = gl.getExtension("WEBGL_lose_context");
        if (lose)
            lose.loseContext();
        return true;
    } catch (error) {
        return false;
    }
}

// What keeps the show from playing here, in words a visitor can act on.
function MissingRequirements() {
    const missing = [];
    if (location.protocol !== "http:" && location.protocol !== "https:")
        missing.push("This page was opened as a file (" + location.protocol + "//), and browsers do not let " +
                     "a page read the files beside it. Serve its folder instead: for example run " +
                     "\"python3 -m http.server\" in the folder and open http://localhost:8000/, or put the " +
                     "folder on any web host.");
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function")
        missing.push("This browser does not run WebAssembly, which the show is made of. Turn WebAssembly on " +
                     "(some security settings turn it off) or use a current Firefox, Chrome, Edge or Safari.");
    if (!HasWebGl2())
        missing.push("This browser offers no WebGL 2, which the show draws with. Turn on hardware " +
                     "acceleration in the browser's settings (and WebGL, if it has been turned off), update " +
                     "the graphics driver, or try another browser.");
    return missing;
}

function Unavailable(missing) {
    window.vorlakState = "unavailable";
    const list = $("problems");
    for (const words of missing) {
        const item = document.createElement("li");
        item.textContent = words;
        list.appendChild(item);
        console.error("The show cannot play here: " + words);
    }
    list.classList.remove("hidden");
    $("startHint").classList.add("hidden");
    $("play").disabled = $("playFullscreen").disabled = true;
    $("loading").classList.add("hidden");
    $("start").classList.remove("hidden");
}

// A load or a start that failed: the words on the page and the console, nothing to click.
function Failed(words) {
    window.vorlakState = "failed";
    console.error(words);
    $("loaded").classList.add("hidden");
    const failure = $("loadFailure");
    failure.textContent = words;
    failure.classList.remove("hidden");
    for (const panel of ["start", "starting", "ended"])
        $(panel).classList.add("hidden");
    $("controls").classList.add("hidden");
    $("loading").classList.remove("hidden");
}

// --- Loading ------------------------------------------------------------------------------

class LoadError extends Error {}

async function Fetch(name) {
    let response;
    try {
        response = await fetch(name);
    } catch (error) {
        throw new LoadError(name + " could not be loaded: the connection failed (" + error.message + ").");
    }
    if (!response.ok)
        throw new LoadError(name + " could not be loaded: the server answered " + response.status +
                            (response.statusText ? " (" + response.statusText + ")" : "") + ".");
    return response;
}

async function ReadManifest() {
    const response = await Fetch(kManifest);
    try {
        const sizes = await response.json();
        for (const name of [...kProgramFiles, ...kShowFiles])
            if (!Number.isInteger(sizes[name]) || sizes[name] < 0)
                throw new Error("no size for " + name);
        return sizes;
    } catch (error) {
        throw new LoadError(kManifest + " is damaged: " + error.message + ".");
    }
}

// One file, its bytes counted as they arrive; one that ends short or long is damaged.
async function FetchFile(name, size, onBytes) {
    const response = await Fetch(name);
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    try {
        for (let part = await reader.read(); !part.done; part = await reader.read()) {
            chunks.push(part.value);
            got += part.value.length;
            onBytes(part.value.length);
        }
    } catch (error) {
        throw new LoadError(name + " could not be loaded: the transfer broke off (" + error.message + ").");
    }
    if (got !== size)
        throw new LoadError(name + " is damaged: " + got + " bytes arrived, " + size + " expected.");
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
    }
    return bytes;
}

// Every file at once, the bar over all of them; every file that failed is named.
async function FetchAll(sizes) {
    const names = [...kProgramFiles, ...kShowFiles];
    const total = names.reduce((sum, name) => sum + sizes[name], 0);
    let got = 0;
    const progress = (bytes) => {
        got += bytes;
        $("bar").firstChild.style.width = (total ? 100 * got / total : 100) + "%";
        $("loaded").textContent = Math.round(got / 1024) + " of " + Math.round(total / 1024) + " KB";
    };
    const results = await Promise.allSettled(names.map((name) => FetchFile(name, sizes[name], progress)));
    const failures = results.filter((r) => r.status === "rejected").map((r) => r.reason.message);
    if (failures.length)
        throw new LoadError(failures.join("\n"));
    names.forEach((name, i) => { loaded[name] = results[i].value; });
}

// vorlak.js, run once from the bytes already loaded; it defines VorlakProgram.
function RunProgramScript() {
    return new Promise((resolve, reject) => {
        const url = URL.createObjectURL(new Blob([loaded["vorlak.js"]], { type: "text/javascript" }));
        const script = document.createElement("script");
        let scriptError = null;
        const onError = (event) => { scriptError = event.message; };
        window.addEventListener("error", onError);
        script.onload = script.onerror = () => {
            window.removeEventListener("error", onError);
            URL.revokeObjectURL(url);
            if (typeof window.VorlakProgram === "function")
                resolve();
            else
                reject(new LoadError("vorlak.js is damaged: " + (scriptError || "it does not define the program") + "."));
        };
        script.src = url;
        document.body.appendChild(script);
    });
}

// A fresh instance of the program on a fresh canvas, its working folder holding the
// show's files; each run of the show has its own.
async function MakeProgram() {
    const fresh = document.createElement("canvas");
    fresh.id = "canvas";
    fresh.tabIndex = 0;
    canvas.replaceWith(fresh);
    canvas = fresh;
    let instance;
    try {
        instance = await window.VorlakProgram({
            vorlak,
            canvas,
            wasmBinary: loaded["vorlak.wasm"],
            print: (text) => console.log(text),
            printErr: (text) => console.warn(text),
            onAbort: (what) => Aborted(what),
            onExit: (status) => Ended(status),
        });
    } catch (error) {
        throw new LoadError("vorlak.wasm is damaged: the browser cannot run it (" + (error && error.message || error) + ").");
    }
    instance.FS.mkdir("/show");
    for (const name of kShowFiles)
        instance.FS.writeFile("/show/" + name, loaded[name]);
    instance.FS.chdir("/show");
    return instance;
}

function Aborted(what) {
    if (window.vorlakState === "running" || window.vorlakState === "starting")
        Failed("The show stopped: " + what + ". Reload the page to try again.");
}

// The music decoded before Play is offered, apart from any audio output (which a
// browser may not have): starting then costs no decoding. null when it does not decode.
async function PrepareMusic() {
    const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
    if (!Offline)
        return undefined; // decoded after the click, on the output's own context
    $("loaded").textContent = "preparing the music\u2026";
    return DecodeMusic(new Offline(2, 1, 44100));
}

async function DecodeMusic(context) {
    const decoded = context.decodeAudioData(loaded["qnd.mp3"].slice().buffer).catch(() => null);
    const buffer = await Promise.race([decoded, Delay(kDecodeLimitMs).then(() => null)]);
    if (!buffer)
        console.warn("qnd.mp3: this browser cannot decode the music; the show plays silently");
    return buffer;
}

async function Load() {
    if (options.fps)
        $("stage").classList.add("fixed");
    const missing = MissingRequirements();
    if (missing.length)
        return Unavailable(missing);
    window.vorlakState = "loading";
    // Made while the files load, the audio context stays suspended until the click, but
    // the browser opens its output meanwhile: the click has only to resume it.
    try {
        audio.context = new AudioContext();
    } catch (error) {
        audio.context = null;
    }
    try {
        await FetchAll(await ReadManifest());
        await RunProgramScript();
        const [instance, music] = await Promise.all([MakeProgram(), PrepareMusic()]);
        program = instance;
        audio.buffer = music;
    } catch (error) {
        return Failed(error instanceof LoadError ? error.message : "The page could not load the show: " + error);
    }
    window.vorlakState = "ready";
    $("loading").classList.add("hidden");
    $("start").classList.remove("hidden");
}

// --- Starting and ending ------------------------------------------------------------------

// An audio output that runs, or none: a context whose resume does not settle soon (no
// sound device) is given up and the show plays silently on the wall clock.
async function OpenAudio() {
    if (audio.context && audio.context.state === "running")
        return;
    try {
        audio.context = audio.context || new AudioContext();
    } catch (error) {
        audio.context = null;
        return;
    }
    const context = audio.context;
    const asked = performance.now();
    await Promise.race([context.resume().catch(() => {}), Delay(kAudioAnswerMs)]);
    console.log("audio output " + context.state + " after " + Math.round(performance.now() - asked) + " ms");
    if (context.state !== "running") {
        audio.context = null;
        context.close().catch(() => {});
        console.warn("no sound: the browser's audio output did not start; the show plays silently");
    }
}

// One show per click: a second click, a double click or a tap during the start does
// nothing more.
async function Start(fullscreen) {
    if (window.vorlakState !== "ready" && window.vorlakState !== "ended")
        return;
    const again = window.vorlakState === "ended";
    window.vorlakState = "starting";
    clickTime = performance.now();
    for (const panel of ["start", "ended"])
        $(panel).classList.add("hidden");
    $("startingText").textContent = "starting the show\u2026";
    $("starting").classList.remove("hidden");
    // Both inside the click: browsers allow sound and fullscreen only there. The show
    // starts up while the audio output answers; it asks for the answer when it opens
    // the sound system.
    audio.answer = OpenAudio();
    if (fullscreen && $("stage").requestFullscreen)
        $("stage").requestFullscreen().catch(() => {});
    try {
        if (audio.buffer === undefined) {
            await audio.answer;
            if (audio.context) {
                $("startingText").textContent = "preparing the music\u2026";
                audio.buffer = await DecodeMusic(audio.context);
            }
        }
        if (again)
            program = await MakeProgram();
    } catch (error) {
        return Failed(error instanceof LoadError ? error.message : "The show could not start: " + error);
    }
    Run();
}

function Run() {
    window.Module = program;
    program = null;
    canvas.focus();
    window.vorlakState = "running";
    window.vorlakShowsStarted += 1;
    try {
        Module.callMain([]);
    } catch (error) {
        if (!(error && error.name === "ExitStatus"))
            Failed("The show could not start: " + (error && error.message || error) + ".");
    }
}

function Ended(status) {
    if (window.vorlakState !== "running" && window.vorlakState !== "starting")
        return;
    window.vorlakState = "ended";
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
    vorlak.showCursor(true);
    $("starting").classList.add("hidden");
    $("controls").classList.add("hidden");
    $("ended").classList.remove("hidden");
}

// --- Without a keyboard: tap to start, controls that come with a touch or the mouse ------

// The key held a moment, as a person presses it, and until the show has drawn two
// frames with it down, however slowly it draws: a press it never sees would be lost.
function PressKey(code) {
    if (window.vorlakState !== "running")
        return;
    const show = Module;
    const pressedAt = window.vorlakFramesPresented;
    show._VorlakKey(code, 1);
    const release = () => {
        if (window.Module !== show || window.vorlakState !== "running")
            return;
        if (window.vorlakFramesPresented < pressedAt + 2)
            return setTimeout(release, 50);
        show._VorlakKey(code, 0);
    };
    setTimeout(release, kKeyHeldMs);
}

function ShowControls() {
    if (window.vorlakState !== "running")
        return;
    $("controls").classList.remove("hidden");
    clearTimeout(controlsTimer);
    controlsTimer = setTimeout(() => $("controls").classList.add("hidden"), kControlsShownMs);
}

$("start").addEventListener("click", (event) => Start(event.target.id === "playFullscreen"));
$("again").addEventListener("click", () => Start(false));
$("endShow").addEventListener("click", () => PressKey(kEscape));
$("saveStill").addEventListener("click", () => PressKey(kUp));
for (const type of ["pointermove", "pointerdown"])
    document.addEventListener(type, ShowControls);

Load();
