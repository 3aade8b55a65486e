// The page around the show: loads the program and the show's files with a progress
// bar, starts the show on a click (browsers allow sound only after one), and offers
// what the program asks of the page: message boxes, the cursor, the canvas's size,
// the next frame, the music through Web Audio, shot.tga as a download.
//
// URL options: ?fps=25 runs the show on a fixed-rate virtual clock in a 640x480
// canvas, as vorlak-render does; &capture=15,100 keeps those frames for a test
// (window.vorlakCaptured).
"use strict";

const kShowFiles = ["1.ase", "2.ase", "3.ase", "4.ase", "5.ase", "6.ase", "data", "qnd.mp3"];
const params = new URLSearchParams(location.search);
const options = { fps: params.get("fps") || "" };
const captureFrames = new Set((params.get("capture") || "").split(",").filter((f) => f !== "").map(Number));
const $ = (id) => document.getElementById(id);

window.vorlakCaptured = {}; // frame -> base64 of its RGBA rows, bottom row first
window.vorlakAudioState = () =>
    audio.context ? audio.context.state + (audio.buffer ? " decoded" : " silent") : "no audio";
window.vorlakState = "loading"; // loading, ready, running, ended

const audio = { context: null, buffer: null, decodeFailed: false, source: null, startTime: 0 };
let shotTime = 0;
let canvas = $("canvas");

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
        if (options.fps && captureFrames.has(frame))
            keepFrame(frame);
        offerShot();
    },
    showEnded(status) {
        ended(status);
    },
    audioInit() {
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
        if (audio.source)
            audio.source.stop();
        audio.source = audio.context.createBufferSource();
        audio.source.buffer = audio.buffer;
        audio.source.connect(audio.context.destination);
        audio.startTime = audio.context.currentTime + 0.05;
        audio.source.start(audio.startTime, fromSeconds);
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
        }
    },
};

function keepFrame(frame) {
    const gl = canvas.getContext("webgl2");
    const pixels = new Uint8Array(640 * 480 * 4);
    gl.readPixels(0, 0, 640, 480, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let text = "";
    for (let i = 0; i < pixels.length; i += 0x8000)
        text += String.fromCharCode.apply(null, pixels.subarray(i, i + 0x8000));
    window.vorlakCaptured[frame] = btoa(text);
}

// shot.tga, rewritten on every frame the Up key is held, as a download.
function offerShot() {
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

// --- Loading ------------------------------------------------------------------------------

async function fetchAll(names, onProgress) {
    const sizes = {}, done = {};
    const update = () => {
        const total = names.reduce((sum, name) => sum + (sizes[name] || 0), 0);
        const got = names.reduce((sum, name) => sum + (done[name] || 0), 0);
        onProgress(got, total);
    };
    return Promise.all(names.map(async (name) => {
        const response = await fetch(name);
        if (!response.ok)
            return [name, null];
        sizes[name] = Number(response.headers.get("Content-Length")) || 0;
        const reader = response.body.getReader();
        const chunks = [];
        for (let part = await reader.read(); !part.done; part = await reader.read()) {
            chunks.push(part.value);
            done[name] = (done[name] || 0) + part.value.length;
            update();
        }
        const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
        let at = 0;
        for (const chunk of chunks) {
            bytes.set(chunk, at);
            at += chunk.length;
        }
        return [name, bytes];
    })).then((pairs) => Object.fromEntries(pairs));
}

async function load() {
    if (options.fps)
        $("stage").classList.add("fixed");
    const files = await fetchAll(["vorlak.wasm", ...kShowFiles], (got, total) => {
        $("bar").firstChild.style.width = (total ? 100 * got / total : 0) + "%";
        $("loaded").textContent = Math.round(got / 1024) + " KB";
    });
    if (!files["vorlak.wasm"]) {
        $("loaded").textContent = "vorlak.wasm could not be loaded";
        return;
    }
    window.Module = {
        vorlak,
        canvas,
        wasmBinary: files["vorlak.wasm"],
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
        onRuntimeInitialized: () => ready(files),
        onExit: (status) => ended(status),
    };
    const script = document.createElement("script");
    script.src = "vorlak.js";
    document.body.appendChild(script);
}

function ready(files) {
    Module.FS.mkdir("/show");
    for (const name of kShowFiles)
        if (files[name])
            Module.FS.writeFile("/show/" + name, files[name]);
    Module.FS.chdir("/show");
    $("loading").classList.add("hidden");
    $("start").classList.remove("hidden");
    window.vorlakState = "ready";
    $("play").onclick = () => start(false, files["qnd.mp3"]);
    $("playFullscreen").onclick = () => start(true, files["qnd.mp3"]);
}

async function start(fullscreen, music) {
    $("start").classList.add("hidden");
    if (fullscreen && $("stage").requestFullscreen)
        await $("stage").requestFullscreen().catch(() => {});
    try {
        audio.context = new AudioContext();
        await audio.context.resume();
    } catch (error) {
        audio.context = null;
    }
    if (audio.context && music) {
        try {
            audio.buffer = await audio.context.decodeAudioData(music.slice().buffer);
        } catch (error) {
            audio.buffer = null;
        }
    }
    canvas.focus();
    window.vorlakState = "running";
    Module.callMain([]);
}

function ended(status) {
    if (window.vorlakState === "ended")
        return;
    window.vorlakState = "ended";
    if (document.fullscreenElement)
        document.exitFullscreen().catch(() => {});
    vorlak.showCursor(true);
    $("ended").classList.remove("hidden");
    $("again").onclick = () => location.reload();
}

load();
