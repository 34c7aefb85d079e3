// The page around the game: fetches its files with a loading bar, brings the save folder in from
// the browser's storage and copies it back out, letterboxes the canvas at any size and
// orientation, keeps the page from scrolling or zooming under the fingers, and tells the game
// when the page is hidden or shown, and holds the screen's wake lock while the game asks for it.
// The game's own loop is in src/platform/web/page.cpp.
'use strict';
var Module = (function () {
  const GAME_WIDTH = 960;
  const GAME_HEIGHT = 540;
  /// Past this many device pixels per game-area pixel the pictures drawn at twice the size load.
  const DENSE = 1.25;
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const bar = document.getElementById('bar');
  const status = document.getElementById('status');
  const rotate = document.getElementById('rotate');
  const fullscreen = document.getElementById('fullscreen');
  const query = new URLSearchParams(location.search);

  const module = {
    canvas: canvas,
    twStorageOk: false,
    twPersistCount: 0,
    twFirstFrameAt: 0,
    twScreens: {},        // each screen's first frame, in ms since navigation
    twWakeAt: Infinity,   // the loop's next wake (performance.now()); Infinity: only an event
    twWakes: 0,           // the loop's turns so far
    twWakeLock: 'not asked', // 'held', 'released', 'unsupported' or why it was refused
    twArch: 'x86',        // the processor reported to the game
    preRun: [],
    postRun: [],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
  };

  // --- letterboxing ---------------------------------------------------------------------------
  function layout() {
    const vw = window.innerWidth;
    const vh = window.innerHeight;
    const scale = Math.min(vw / GAME_WIDTH, vh / GAME_HEIGHT);
    const w = Math.max(1, Math.floor(GAME_WIDTH * scale));
    const h = Math.max(1, Math.floor(GAME_HEIGHT * scale));
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.floor((vw - w) / 2) + 'px';
    canvas.style.top = Math.floor((vh - h) / 2) + 'px';
    const below = vh - h - Math.floor((vh - h) / 2);
    // Upright, the picture is a strip across the screen: a hint under it says to turn the phone.
    rotate.style.display = vh > vw && below >= 48 ? 'block' : 'none';
    rotate.style.top = (Math.floor((vh - h) / 2) + h) + 'px';
    fullscreen.style.display = document.fullscreenEnabled && !document.fullscreenElement &&
                               Math.max(vw - w, vh - h) >= 120 ? 'block' : 'none';
    if (module.calledRun) module._tw_web_resize(w, h);
    return { w: w, h: h };
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  document.addEventListener('fullscreenchange', layout);
  fullscreen.addEventListener('click', function () {
    document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
  });

  // --- input ------------------------------------------------------------------------------------
  // No scrolling, zooming or the mouse events a browser makes up from touches; input wakes the
  // game's loop at once (SDL has queued the event on the canvas by the time it bubbles here).
  function wake() { if (module.calledRun) module._tw_web_wake(); }
  for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
    window.addEventListener(type, function (event) { event.preventDefault(); wake(); }, { passive: false });
  }
  for (const type of ['mousedown', 'mousemove', 'mouseup', 'keydown', 'keyup']) window.addEventListener(type, wake);
  window.addEventListener('gesturestart', function (event) { event.preventDefault(); });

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
  module.twFirstFrame = function () {
    module.twFirstFrameAt = performance.now();
    loading.style.display = 'none';
  };
  module.twScreenShown = function (label) {
    if (!(label in module.twScreens)) module.twScreens[label] = performance.now();
  };

  const tier = query.get('art') === '1x' || query.get('art') === '2x' ? query.get('art')
             : (layout().w * (window.devicePixelRatio || 1) / GAME_WIDTH > DENSE ? '2x' : '1x');
  const art = fetch('art-' + tier + '.pack').then(function (response) {
    if (!response.ok) throw new Error('art-' + tier + '.pack: ' + response.status);
    progress.art[1] = Number(response.headers.get('Content-Length')) || 0;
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
    art.then(function (bytes) {
      FS.mkdirTree('/art');
      FS.writeFile('/art/art.pack', new Uint8Array(bytes));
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
