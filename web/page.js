// The page around the game: fetches its files with a loading bar (the art pack's first part
// before the game starts, the rest while it runs), brings the save folder in from the browser's
// storage and copies it back out, letterboxes the canvas at any size and orientation and takes
// the denser pictures when the screen grows, keeps the page from scrolling or zooming under the
// fingers, offers full screen beside the game (never over it) and keeps landscape there, tells the
// game when the page is hidden or shown, holds the screen's wake lock while the game asks for it,
// and puts the service worker in place that keeps the game for playing offline (sw.js).
// The game's own loop is in src/platform/web/page.cpp.
'use strict';
var Module = (function () {
  const GAME_WIDTH = 960;
  const GAME_HEIGHT = 540;
  /// Past this many device pixels per game-area pixel the pictures drawn at twice the size load.
  const DENSE = 1.25;
  /// The full-screen button: a finger's target, and the room it needs around it.
  const BUTTON = 48;
  const MARGIN = 8;
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const bar = document.getElementById('bar');
  const status = document.getElementById('status');
  const rotate = document.getElementById('rotate');
  const fullscreen = document.getElementById('fullscreen');
  const query = new URLSearchParams(location.search);
  /// The build's files under their hashed names, the art pack's parts by tier (tools/web-site).
  const build = JSON.parse(document.getElementById('build').textContent);
  const url = function (name) { return build.files[name] || name; };
  const tracing = query.has('trace');

  const module = {
    canvas: canvas,
    twBuild: build,
    twStorageOk: false,
    twPersistCount: 0,
    twFirstFrameAt: 0,
    twScreens: {},        // each screen's first frame, in ms since navigation
    twWakeAt: Infinity,   // the loop's next wake (performance.now()); Infinity: only an event
    twWakes: 0,           // the loop's turns so far
    twWakeLock: 'not asked', // 'held', 'released', 'unsupported' or why it was refused
    twOrientation: 'not asked', // the landscape lock in full screen: 'locked', 'unsupported' or why not
    twArch: 'x86',        // the processor reported to the game
    twArt: { tier: 0, arrived: {}, waiting: 0 }, // the densest tier asked for, the parts there
    twWorker: 'none',     // the service worker: 'registered', 'kept' (the first visit's files too), or why not
    preRun: [],
    postRun: [],
    locateFile: function (path) { return url(path); },
    // The game's trace is for developers: the console's debug level, or its log with ?trace.
    twTrace: function (line) { (tracing ? console.log : console.debug)(line); },
    print: function (text) { console.debug(text); },
    printErr: function (text) { console.warn(text); },
  };

  // --- letterboxing ---------------------------------------------------------------------------
  let tier = 0;  // the densest tier the screen has asked for so far
  function layout() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const scale = Math.min(vw / GAME_WIDTH, vh / GAME_HEIGHT);
    const w = Math.max(1, Math.floor(GAME_WIDTH * scale));
    const h = Math.max(1, Math.floor(GAME_HEIGHT * scale));
    const left = Math.floor((vw - w) / 2);
    const top = Math.floor((vh - h) / 2);
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = left + 'px';
    canvas.style.top = top + 'px';
    // Upright, the picture is a strip across the screen: a hint under it says to turn the phone.
    const below = vh - h - top;
    rotate.style.display = vh > vw && below >= 48 ? 'block' : 'none';
    rotate.style.top = (top + h) + 'px';
    placeFullscreen(vw, vh, left, top, w, h);
    if (module.calledRun) module._tw_web_resize(w, h);
    // A screen that grew (a turn, a resize, full screen) takes the denser pictures.
    const wanted = chosenTier(w);
    if (tier !== 0 && wanted > tier) loadTier(wanted);
    return { w: w, h: h };
  }

  /// The full-screen offer stands in the bars beside the game, never over it: in the right-hand
  /// bar at the bottom when the game is letterboxed left and right, in the bottom bar under the
  /// hint when above and below; without room for it, there is none.
  function placeFullscreen(vw, vh, left, top, w, h) {
    let at = null;
    if (document.fullscreenEnabled && !document.fullscreenElement) {
      const side = vw - left - w;
      const under = vh - top - h - (rotate.style.display === 'block' ? rotate.offsetHeight : 0);
      if (side >= BUTTON + 2 * MARGIN) at = { x: left + w + Math.floor((side - BUTTON) / 2), y: vh - BUTTON - MARGIN };
      else if (under >= BUTTON + 2 * MARGIN) at = { x: vw - BUTTON - MARGIN, y: vh - BUTTON - MARGIN };
    }
    fullscreen.style.display = at ? 'block' : 'none';
    if (at) {
      fullscreen.style.left = at.x + 'px';
      fullscreen.style.top = at.y + 'px';
    }
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  document.addEventListener('fullscreenchange', function () {
    layout();
    if (!document.fullscreenElement) return;
    // A phone held either way plays the game sideways while in full screen, where the browser lets it.
    if (!screen.orientation || !screen.orientation.lock) { module.twOrientation = 'unsupported'; return; }
    screen.orientation.lock('landscape').then(function () { module.twOrientation = 'locked'; },
                                              function (error) { module.twOrientation = 'refused: ' + error.name; });
  });
  fullscreen.addEventListener('click', function () {
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
  });

  // --- input ------------------------------------------------------------------------------------
  // No scrolling, zooming or the mouse events a browser makes up from touches; input wakes the
  // game's loop at once (SDL has queued the event on the canvas by the time it bubbles here).
  // The page's own button keeps its touches.
  function wake() { if (module.calledRun) module._tw_web_wake(); }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(type, function (event) {
      if (!fullscreen.contains(event.target)) event.preventDefault();
      wake();
    }, { passive: false });
  }
  for (const type of ['mousedown', 'mousemove', 'mouseup', 'keydown', 'keyup']) window.addEventListener(type, wake);
  window.addEventListener('gesturestart', function (event) { event.preventDefault(); });

  // --- sound --------------------------------------------------------------------------------------
  // A browser lets audio start only inside the handler of a touch's end, a click or a key: the
  // mixer's context, made suspended before, is resumed at the first of them (and at any later one
  // that finds it suspended again). What the game plays meanwhile is its own state: the music asked
  // for is already playing into the context and is heard from then on.
  function resumeAudio() {
    const audio = module.SDL2 && module.SDL2.audioContext;
    if (audio && audio.state === 'suspended') audio.resume().catch(function () {});
  }
  for (const type of ['touchend', 'mouseup', 'click', 'keydown']) window.addEventListener(type, resumeAudio, true);

  // --- keeping the screen on ----------------------------------------------------------------------
  // The browser lets go of the lock whenever the page is hidden; it is asked for again each time
  // the page shows while the game still wants it.
  let awakeWanted = false;
  let awakeLock = null;
  let awakeAsking = false;
  function holdAwake() {
    if (!awakeWanted || awakeLock || awakeAsking || document.visibilityState !== 'visible') return;
    if (!navigator.wakeLock) { module.twWakeLock = 'unsupported'; return; }
    awakeAsking = true;
    navigator.wakeLock.request('screen').then(function (lock) {
      awakeAsking = false;
      if (!awakeWanted) { lock.release(); return; }
      awakeLock = lock;
      module.twWakeLock = 'held';
      lock.addEventListener('release', function () {
        if (awakeLock === lock) awakeLock = null;
        module.twWakeLock = 'released';
      });
    }, function (error) {
      awakeAsking = false;
      module.twWakeLock = 'refused: ' + error.name;
    });
  }
  module.twKeepAwake = function (on) {
    awakeWanted = on;
    if (on) holdAwake();
    else if (awakeLock) awakeLock.release();
  };

  // --- the background ---------------------------------------------------------------------------
  function background(back) { if (module.calledRun) module._tw_web_background(back ? 1 : 0); }
  document.addEventListener('visibilitychange', function () {
    background(document.visibilityState === 'hidden');
    holdAwake();
  });
  window.addEventListener('pagehide', function () { background(true); });
  window.addEventListener('pageshow', function (event) { if (event.persisted) background(document.visibilityState === 'hidden'); });

  // --- loading ------------------------------------------------------------------------------------
  const progress = { content: [0, 0], art: [0, 0] };
  function showProgress() {
    const done = progress.content[0] + progress.art[0];
    const total = progress.content[1] + progress.art[1];
    if (total > 0) bar.style.width = Math.min(100, Math.round(100 * done / total)) + '%';
  }
  // The content's packer reports "Downloading data... (loaded/total)".
  module.setStatus = function (text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
    if (m) { progress.content = [Number(m[1]), Number(m[2])]; showProgress(); }
  };
  module.twFail = function (message) {
    loading.style.display = 'flex';
    status.textContent = 'The game cannot start: ' + message;
  };
  let started = null;  // resolves at the game's first frame
  const firstFrame = new Promise(function (resolve) { started = resolve; });
  module.twFirstFrame = function () {
    module.twFirstFrameAt = performance.now();
    loading.style.display = 'none';
    started();
    // The sounds come after the first frame: the game starts without them and the mixer reads
    // each file when it is first played.
    const sounds = document.createElement('script');
    sounds.src = url('sounds.js');
    document.body.appendChild(sounds);
  };
  module.twScreenShown = function (label) {
    if (!(label in module.twScreens)) module.twScreens[label] = performance.now();
  };

  /// A file's bytes; `counted` adds what arrives to the loading bar.
  function fetchBytes(name, counted) {
    return fetch(url(name)).then(function (response) {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      if (!counted) return response.arrayBuffer();
      const reader = response.body.getReader();
      const chunks = [];
      function read() {
        return reader.read().then(function (step) {
          if (step.done) return new Blob(chunks).arrayBuffer();
          chunks.push(step.value);
          progress.art[0] += step.value.length;
          showProgress();
          return read();
        });
      }
      return read();
    });
  }

  // The art: the pack's index and the first part of the screen's tier before the game starts;
  // the tier's other parts once it runs, one after another; a denser tier's whenever the screen
  // grows past what the pictures there are drawn for. Each part lands beside the index under its
  // own name and the game looks again (tw_web_art_arrived).
  function chosenTier(width) {
    if (query.get('art') === '1x') return 1;
    if (query.get('art') === '2x') return 2;
    return width * (window.devicePixelRatio || 1) / GAME_WIDTH > DENSE ? 2 : 1;
  }
  const queue = [];      // parts to fetch once the game runs, in order
  let fetching = false;
  function land(name, bytes) {
    module.FS.writeFile('/art/' + name, new Uint8Array(bytes));
    module.twArt.arrived[name] = true;
    if (module.calledRun) module._tw_web_art_arrived();
  }
  function fetchQueued() {
    if (fetching || queue.length === 0) { if (!fetching) keepOffline(); return; }
    fetching = true;
    const name = queue.shift();
    fetchBytes(name, false).then(function (bytes) { land(name, bytes); }, function (error) {
      // Offline without it, say: the game draws what it has; a later visit tries again.
      console.warn('a part of the pictures did not load (' + error.message + ')');
    }).then(function () {
      fetching = false;
      module.twArt.waiting = queue.length;
      fetchQueued();
    });
  }
  function loadTier(wanted) {
    tier = Math.max(tier, wanted);
    module.twArt.tier = tier;
    for (const part of build.tiers[String(wanted)] || []) {
      if (!module.twArt.arrived[part.name] && queue.indexOf(part.name) < 0) queue.push(part.name);
    }
    module.twArt.waiting = queue.length;
    firstFrame.then(fetchQueued);
  }
  tier = chosenTier(layout().w);
  module.twArt.tier = tier;
  const firstPart = (build.tiers[String(tier)] || [])[0];
  const firstArt = Promise.all([fetchBytes('art.pack', false), firstPart ? fetchBytes(firstPart.name, true) : null]);
  progress.art[1] = firstPart ? firstPart.bytes : 0;
  for (const part of (build.tiers[String(tier)] || []).slice(1)) queue.push(part.name);
  module.twArt.waiting = queue.length;

  // The processor reported to the game: ?arch=ARM or ?arch=x86, else the browser's own word (in
  // browsers that give it), else ARM on a phone's or tablet's system, x86 elsewhere.
  function guessArch() {
    return /Android|iPhone|iPad|iPod|\barm|aarch64/i.test(navigator.userAgent) ? 'ARM' : 'x86';
  }
  const askedArch = query.get('arch') === 'ARM' || query.get('arch') === 'x86' ? query.get('arch') : null;
  const arch = askedArch ? Promise.resolve(askedArch)
             : navigator.userAgentData && navigator.userAgentData.getHighEntropyValues
               ? navigator.userAgentData.getHighEntropyValues(['architecture']).then(function (hints) {
                   return hints.architecture === 'arm' ? 'ARM' : hints.architecture === 'x86' ? 'x86' : guessArch();
                 }, guessArch)
               : Promise.resolve(guessArch());

  module.preRun.push(function () {
    const FS = module.FS;
    module.addRunDependency('arch');
    arch.then(function (name) {
      module.twArch = name;
      module.removeRunDependency('arch');
    });
    module.addRunDependency('art');
    firstArt.then(function (files) {
      FS.mkdirTree('/art');
      FS.writeFile('/art/art.pack', new Uint8Array(files[0]));
      if (firstPart) land(firstPart.name, files[1]);
      module.removeRunDependency('art');
    }, function (error) { module.twFail('the pictures did not load (' + error.message + ')'); });

    // The save folder, from the browser's storage. Without it the game runs, saying that
    // progress is not being saved.
    FS.mkdir('/save');
    module.addRunDependency('save');
    try {
      FS.mount(FS.filesystems.IDBFS, {}, '/save');
      FS.syncfs(true, function (error) {
        module.twStorageOk = !error;
        if (error) console.warn('the browser keeps no storage for the game: ' + error);
        module.removeRunDependency('save');
      });
    } catch (error) {
      console.warn('the browser keeps no storage for the game: ' + error);
      module.removeRunDependency('save');
    }
  });
  module.postRun.push(layout);

  // --- offline ----------------------------------------------------------------------------------
  // Once the game runs, the service worker is put in place; when it holds this build and every
  // part of the pictures has come, it is told the files this first visit fetched before it was
  // there, so that the next visit needs no network at all.
  let worker = null;
  firstFrame.then(function () {
    if (!('serviceWorker' in navigator)) {
      module.twWorker = 'unsupported';
      fetchQueued();
      return;
    }
    worker = navigator.serviceWorker.register('sw.js').then(function () {
      module.twWorker = 'registered';
      return navigator.serviceWorker.ready;
    }, function (error) {
      module.twWorker = 'refused: ' + error.message;
      return null;
    });
    navigator.serviceWorker.addEventListener('message', function (event) {
      if (event.data && event.data.type === 'kept') module.twWorker = event.data.error ? 'not kept: ' + event.data.error : 'kept';
    });
    fetchQueued();
  });
  function keepOffline() {
    if (!worker) return;
    worker.then(function (registration) {
      if (!registration || !registration.active) return;
      const names = build.core.slice();
      for (const name in module.twArt.arrived) names.push(name);
      registration.active.postMessage({ type: 'keep', names: names });
    });
  }

  // --- the save folder, copied out --------------------------------------------------------------
  let copying = false;
  let again = false;
  let stamp = 0;
  module.twPersist = function () {
    if (!module.twStorageOk) return;
    if (copying) { again = true; return; }
    copying = true;
    // The copy takes a file whose time differs from its stored copy's; two writes within one
    // millisecond would look unchanged, so each copy stamps the record's files with a time of
    // its own.
    stamp = Math.max(Date.now(), stamp + 1);
    for (const name of module.FS.readdir('/save')) {
      const path = '/save/' + name;
      if (module.FS.isFile(module.FS.stat(path).mode)) module.FS.utime(path, stamp, stamp);
    }
    module.FS.syncfs(false, function (error) {
      copying = false;
      if (error) console.warn('the save folder did not reach the browser\'s storage: ' + error);
      else module.twPersistCount++;
      module._tw_web_persisted(error ? 0 : 1);
      if (again) { again = false; module.twPersist(); }
    });
  };

  /// A copy is under way or waiting.
  module.twCopying = function () { return copying || again; };

  // --- a recorded session (?record) --------------------------------------------------------------
  // The game records the session; while its pause cover shows, a button saves the recording as a
  // file: the scenario script that replays it headless (the README's "A recorded session").
  module.twRecord = query.has('record');
  if (module.twRecord) {
    const save = document.createElement('button');
    save.id = 'save-recording';
    save.textContent = 'Save the recording';
    save.style.cssText = 'position:fixed;left:50%;bottom:16px;transform:translateX(-50%);display:none;z-index:10;' +
                         'min-height:48px;padding:10px 20px;font:20px sans-serif;border-radius:10px;' +
                         'border:2px solid #222;background:#fff;color:#111';
    document.body.appendChild(save);
    module.twRecording = function () { return module.ccall('tw_web_recording', 'string', [], []); };
    module.twPauseShown = function (shown) { save.style.display = shown ? 'block' : 'none'; };
    // Touches never reach the page's listeners below (which stop the browser's own clicks).
    function download(event) {
      event.preventDefault();
      event.stopPropagation();
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([module.twRecording()], { type: 'text/plain' }));
      link.download = 'tarrowind-session-' + new Date().toISOString().replace(/[:.]/g, '-') + '.scn';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
    }
    save.addEventListener('click', download);
    for (const type of ['touchstart', 'touchend']) save.addEventListener(type, function (event) {
      event.stopPropagation();
      if (type === 'touchend') download(event);
    }, { passive: false });
  }

  // --- for tests and QA: scenario lines on the running game ---------------------------------------
  module.twCheck = function (lines) { return module.ccall('tw_web_check', 'string', ['string'], [lines]); };
  module.twLocate = function (target) { return module.ccall('tw_web_locate', 'string', ['string'], [target]); };
  return module;
})();

// The content's loader, then the game, in that order, under the build's names.
for (const name of ['content.js', 'tarrowind.js']) {
  const script = document.createElement('script');
  script.src = Module.twBuild.files[name] || name;
  script.async = false;
  document.body.appendChild(script);
}
