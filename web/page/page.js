// The page: the window's settings, the drop zone, the live line and one result per log.
// Every conversion runs in the worker; this thread reads the log's slices it asks for and
// shows what it reports.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const form = $('settings');
  const fields = {step: $('step'), zone: $('zone'), zoneName: $('zone-name'), filter: $('filter'),
    min: $('min'), max: $('max'), jump: $('jump'), maxJump: $('max-jump'),
    repeatedTimes: $('repeated-times'), emptyTracks: $('empty-tracks'), format: $('format')};
  fields.speedExtension = $('speed-extension');
  fields.shift = $('shift');
  const convertButton = $('convert');
  const stopButton = $('stop');
  const status = $('status');
  const points = $('points');
  const progress = $('progress');
  const results = $('results');
  const chooser = $('chooser');
  const drop = $('drop');
  const chosenList = $('chosen');
  const direct = $('direct');
  const canStream = typeof window.showSaveFilePicker === 'function';
  const sliceBytes = Number(new URLSearchParams(location.search).get('slice')) || 0;
  const tracksListed = 20;  // rows of the table, and tracks marked in the picture, until 顯示全部
  // Counts as 1,234,567. Made as the page opens: the browser's first number format in a page
  // costs it 15-20 ms, which the first result would otherwise wait for.
  const counted = new Intl.NumberFormat('zh-TW');
  const countText = (number) => counted.format(number);

  const queuedNote = $('drop-queue');
  // What the save dialog calls each format's files.
  const fileKinds = {gpx: 'GPS標準交換檔(*.GPX)', kml: 'Google Earth 軌跡檔(*.KML)',
    geojson: 'GeoJSON 地圖資料(*.GEOJSON)'};

  let chosen = [];
  let runs = [];  // waiting: {id, file, settings, view, handle, note}; running.gpx: gpxParts()
  let running = null;
  let group = null;  // the results of the conversion under way, from 開始轉換 to its end
  let groupSettings = null;
  let nextId = 1;
  let starting = false;  // from 開始轉換 until the first file is sent to the worker

  // The engine comes as two modules, one built with WebAssembly SIMD and a plain one; a module
  // of one SIMD instruction tells whether this browser runs the first.
  const simdProbe = new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0,
                                    10, 8, 1, 6, 0, 65, 0, 253, 15, 11]);
  const simd = typeof WebAssembly === 'object' && WebAssembly.validate(simdProbe);
  document.body.dataset.engine = simd ? 'simd' : 'plain';

  function startWorker() {
    const inline = document.getElementById('qxgpx-worker');
    if (!inline) return {worker: new Worker('worker.js'), wasm: undefined};
    const decode = (id) => Uint8Array.from(atob(document.getElementById(id).textContent.trim()),
                                           (c) => c.charCodeAt(0));
    const source = new Blob([decode('qxgpx-worker')], {type: 'text/javascript'});
    return {worker: new Worker(URL.createObjectURL(source)),
            wasm: decode(simd ? 'qxgpx-wasm-simd' : 'qxgpx-wasm').buffer};
  }

  // Opened from disk, dist/index.html needs its worker's file, which many browsers refuse to a
  // page from disk; qxgpx.html carries the worker inside it.
  const openedFromDisk = location.protocol === 'file:' && !document.getElementById('qxgpx-worker');
  function workerRefused() {
    status.textContent = openedFromDisk
      ? '這個瀏覽器不讓從磁碟開啟的這一頁啟動轉換程式：請改開同一套網頁版裡的 qxgpx.html(單一檔案，可直接從磁碟開啟)'
      : '無法啟動轉換程式，請改用較新的瀏覽器';
    if (document.body.dataset.ready !== 'true') document.body.dataset.ready = 'refused';
  }

  let started = null;
  try {
    started = startWorker();
  } catch (error) {
    workerRefused();
  }
  const worker = started ? started.worker : null;
  if (worker) {
    worker.onmessage = (event) => handlers[event.data.type](event.data);
    worker.onerror = workerRefused;
    worker.postMessage({type: 'init', wasm: started.wasm, simd}, started.wasm ? [started.wasm] : []);
  }

  // Asks the core in the worker, which answers in the order asked.
  const questions = new Map();
  let nextQuestion = 1;
  function ask(what, text) {
    return new Promise((resolve) => {
      const id = nextQuestion++;
      questions.set(id, resolve);
      worker.postMessage({type: 'ask', id, what, text});
    });
  }

  // The GPX of one run as the worker sends it, a Blob of each buffer (8 MB), the buffer handed
  // back for the worker's next bytes. A Blob costs the browser less the more it holds: 96 MB
  // took 400 ms as Blobs of 1 MB, 220 ms of 8 MB.
  function gpxParts() {
    const blobs = [];
    return {
      add(bytes, size) {
        blobs.push(new Blob([new Uint8Array(bytes, 0, size)]));
        worker.postMessage({type: 'buffer', bytes}, [bytes]);
      },
      blob: (type) => new Blob(blobs, {type}),
    };
  }

  const handlers = {
    ready({defaults, zones, otherZones}) {
      const caption = `GPS資料轉檔 for QX-318K  Version ${defaults.version}`;
      document.title = caption;
      $('caption').textContent = caption;
      $('version').textContent = `qxgpx ${defaults.version} · 時區資料 ${defaults.zoneData} · MIT 授權`;
      for (const label of zones) fields.zone.add(new Option(label, label, false, label === defaults.zone));
      const names = $('zone-names');
      // Each track's zone from where it starts, as qxgpx-convert --zone auto.
      names.append(new Option('依軌跡所在地點', 'auto'));
      for (const zone of otherZones) names.append(new Option(zone));
      fields.step.value = defaults.step;
      fields.filter.checked = defaults.filter;
      fields.min.value = defaults.min;
      fields.max.value = defaults.max;
      fields.maxJump.value = defaults.maxJump;
      $('direct-row').hidden = !canStream;
      convertButton.disabled = false;
      document.body.dataset.ready = 'true';
    },
    progress({id, track, points: count, read, total}) {
      if (!running || running.id !== id) return;
      if (track) status.textContent = '正在產生航段:' + track;
      points.textContent = track ? `${count} 航點` : '';
      progress.value = total > 0 ? read / total : 1;
    },
    read({id, start, end}) {
      if (!running || running.id !== id) return;
      running.file.slice(start, end).arrayBuffer().then(
          (bytes) => worker.postMessage({type: 'slice', id, start, bytes}, [bytes]),
          (error) => worker.postMessage(
              {type: 'slice', id, start, error: {name: error?.name, message: error?.message}}));
    },
    gpx({id, bytes, size}) {
      if (running && running.id === id) running.gpx.add(bytes, size);
    },
    answer({id, value}) {
      questions.get(id)(value);
      questions.delete(id);
    },
    done({id, report, result, names, wasmMemory}) {
      const run = finishRun(id);
      run.view.root.dataset.wasmMemory = String(wasmMemory);
      showDone(run, run.handle ? undefined : run.gpx.blob(names.type), result, names.gpx);
      showPassedOver(run, report, result, names.report);
      status.textContent = '轉換完成!!!';
      next();
    },
    failed({id, reason}) {
      const run = finishRun(id);
      setStatus(run.view, 'failed', reason);
      status.textContent = reason;
      next();
    },
    stopped({id}) {
      const run = finishRun(id);
      setStatus(run.view, 'stopped', '已停止，沒有寫出檔案');
      for (const left of runs) setStatus(left.view, 'stopped', '已停止，沒有轉換');
      status.textContent = '已停止';
      runs = [];
      next();
    },
    broken() {
      status.textContent = '無法載入轉換程式，請改用較新的瀏覽器';
    },
  };

  function finishRun(id) {
    const run = running;
    running = null;
    points.textContent = '';
    return run && run.id === id ? run : {view: newView(''), gpx: gpxParts()};
  }

  function setStatus(view, kind, text) {
    view.status.className = 'result-status ' + kind;
    view.status.textContent = text;
    view.root.dataset.state = kind;
  }

  // One result, placed after the others of its conversion, so that they read in the order the
  // files were chosen.
  function newView(name) {
    const root = $('result-template').content.firstElementChild.cloneNode(true);
    const view = {
      root,
      status: root.querySelector('.result-status'),
      save: root.querySelector('.result-save'),
      body: root.querySelector('.result-body'),
      tbody: root.querySelector('.tracks tbody'),
      tfoot: root.querySelector('.tracks tfoot'),
      passedOver: root.querySelector('.passed-over'),
      more: root.querySelector('.more'),
      picture: root.querySelector('.picture'),
    };
    root.querySelector('.result-name').textContent = name;
    view.body.hidden = true;
    view.more.hidden = true;
    (group || results).append(root);
    return view;
  }

  function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }

  // A local time, "2008-01-28 07:00:00", which a narrow table may break between its date and
  // its time, never inside either.
  function timeCell(row, text) {
    const td = row.insertCell();
    text.split(' ').forEach((part, i) => {
      if (i > 0) td.append(' ');
      const span = document.createElement('span');
      span.className = 'unbroken';
      span.textContent = part;
      td.append(span);
    });
    return td;
  }

  function showDone(run, blob, result, name) {
    const {view} = run;
    setStatus(view, 'done', '轉換完成!!!');
    if (blob) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.className = 'save';
      link.textContent = `儲存 ${name} (${formatSize(blob.size)})`;
      view.save.append(link);
      if (run.note) {
        const note = document.createElement('span');
        note.className = 'save-note';
        note.textContent = run.note;
        view.save.append(note);
      }
    } else {
      view.save.textContent = `已寫入 ${run.handle.name}`;
    }
    // A run in a named zone tells each track's zone and its offset there; a run in an offset
    // keeps the table as it was, its one offset being the one chosen.
    const zoned = result.measured.some((track) => track.zone !== undefined);
    if (zoned) {
      const head = document.createElement('th');
      head.textContent = '時區';
      view.root.querySelector('.tracks thead tr').append(head);
    }
    const colours = pictureColours(result.table.length);
    const addRows = (from, to) => {
      for (let i = from; i < to; ++i) {
        const track = result.table[i];
        const row = view.tbody.insertRow();
        const name = cell(row, track.name);
        const swatch = document.createElement('span');
        swatch.className = 'swatch';
        swatch.style.background = colours[i];
        name.prepend(swatch);
        timeCell(row, result.measured[i].first);
        timeCell(row, result.measured[i].last);
        cell(row, countText(track.points), 'count');
        cell(row, result.measured[i].distance, 'count');
        cell(row, result.measured[i].duration, 'count');
        if (zoned) cell(row, result.measured[i].zone || '');
      }
    };
    // A log of many tracks lists its first ones and the totals; the rest wait for 顯示全部.
    const listed = Math.min(result.table.length, tracksListed);
    addRows(0, listed);
    if (listed < result.table.length) {
      const all = countText(result.table.length);
      view.more.textContent = `顯示全部 ${all} 條軌跡`;
      view.more.setAttribute('aria-expanded', 'false');
      view.more.hidden = false;
      view.more.addEventListener('click', () => {
        const open = view.more.getAttribute('aria-expanded') === 'true';
        if (open) {
          while (view.tbody.rows.length > listed) view.tbody.deleteRow(-1);
        } else {
          addRows(listed, result.table.length);
        }
        view.more.setAttribute('aria-expanded', String(!open));
        view.more.textContent = open ? `顯示全部 ${all} 條軌跡` : `只顯示前 ${listed} 條軌跡`;
      });
    }
    const total = view.tfoot.insertRow();
    cell(total, `共 ${countText(result.tracks)} 條軌跡`);
    cell(total, `略過 ${countText(result.linesPassedOver)} 行` + cleanedText(result)).colSpan = 2;
    cell(total, countText(result.pointsWritten), 'count');
    cell(total, result.distance, 'count');
    cell(total, result.duration, 'count');
    // Times read in a zone other than the one in force where the trip was: said once, right
    // under the table.
    if (result.zoneWarning) {
      const warning = document.createElement('p');
      warning.className = 'zone-warning';
      warning.setAttribute('role', 'note');
      warning.textContent = result.zoneWarning;
      view.root.querySelector('.tracks').after(warning);
    }
    drawTracks(view.picture, result.table, colours, tracksListed);
    view.body.hidden = false;
  }

  // What the cleaning left out, as qxgpx-convert's summary says it: only when it left out any.
  function cleanedText(result) {
    return (result.pointsCleaned > 0 ? `，清掉 ${countText(result.pointsCleaned)} 點` : '') +
        (result.tracksLeftEmpty > 0 ? `，${countText(result.tracksLeftEmpty)} 條空軌跡未寫出` : '');
  }

  // Under the table, "略過的行" opens the first lines passed over, each with its number and
  // reason, and a link saves the whole report, as qxgpx-convert --report writes it.
  function showPassedOver(run, report, result, name) {
    const {view} = run;
    const listed = result.passedOver;
    // The points the cleaning left out are listed among the lines, as the report has them.
    const count = result.linesPassedOver + result.pointsCleaned;
    view.passedOver.querySelector('summary').textContent =
        `略過的行(${countText(count)} 行)`;
    const note = view.passedOver.querySelector('.passed-note');
    if (count > listed.length) {
      note.append(`只列出前 ${countText(listed.length)} 行，全部的行在報告裡：`);
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(report);
    link.download = name;
    link.className = 'save-report';
    link.textContent = `儲存報告 ${name} (${formatSize(report.size)})`;
    note.append(link);
    // Each row a copy of one made empty, its cells' texts set, all added at once: made cell by
    // cell, the thousand rows took 15-25 ms.
    const empty = document.createElement('tr');
    cell(empty, '', 'count');
    cell(empty, '');
    cell(empty, '', 'text');
    view.passedOver.querySelector('tbody').append(...listed.map((line) => {
      const row = empty.cloneNode(true);
      row.cells[0].textContent = String(line.line);
      row.cells[1].textContent = line.reason;
      row.cells[2].textContent = line.text;
      return row;
    }));
    view.passedOver.querySelector('table').hidden = listed.length === 0;
  }

  function formatSize(bytes) {
    if (bytes < 1024) return `${bytes} B`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
    return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
  }

  // The window puts 60 back at every change; here the text stays as typed until the field is
  // left or the conversion starts, so that "0.5" can be typed through its "0". The field is
  // data-checking until the core's answer is in.
  let stepChecks = 0;
  async function checkStep() {
    const text = fields.step.value;
    ++stepChecks;
    fields.step.dataset.checking = 'true';
    const kept = await ask('step', text);
    if (fields.step.value === text) fields.step.value = kept;
    if (--stepChecks === 0) delete fields.step.dataset.checking;
  }

  async function settings() {
    await checkStep();
    return {
      filter: fields.filter.checked, min: fields.min.value, max: fields.max.value,
      // A zone typed in the name field stands in for the list's label.
      step: fields.step.value, zone: fields.zoneName.value.trim() || fields.zone.value,
      speedExtension: fields.speedExtension.checked, shift: fields.shift.value.trim(),
      // The cleaning, each off unless checked, as qxgpx-convert's options.
      maxJump: fields.jump.checked ? fields.maxJump.value : '',
      repeatedTimes: fields.repeatedTimes.checked, emptyTracks: fields.emptyTracks.checked,
      format: fields.format.value,
    };
  }

  function lock(locked) {
    for (const field of Object.values(fields)) field.disabled = locked;
    direct.disabled = locked;
    convertButton.disabled = locked;
    stopButton.disabled = !locked;
    chooser.disabled = locked;
    drop.classList.toggle('locked', locked);
  }

  // Ends a conversion: the form is free again and focus goes to the first save link of the
  // conversion, or to the first result that says what went wrong.
  function finishConversion() {
    const finished = group;
    group = null;
    lock(false);
    queuedNote.hidden = true;
    queuedNote.textContent = '';
    for (const item of chosenList.querySelectorAll('.queued')) item.remove();
    if (!finished) return;
    const target = finished.querySelector('a.save') ||
                   finished.querySelector('.result-status.failed, .result-status.stopped');
    if (target) target.focus();
  }

  function next() {
    const run = runs.shift();
    if (!run) {
      finishConversion();
      return;
    }
    running = run;
    running.gpx = gpxParts();
    progress.value = 0;
    status.textContent = `正在讀取 ${run.file.name}`;
    worker.postMessage({type: 'convert', id: run.id, file: run.file, settings: run.settings,
                        handle: run.handle, sliceBytes});
  }

  async function start() {
    if (running || group || starting) return;
    if (chosen.length === 0) {
      status.textContent = '請先把來源檔(*.CSV)拖到上面的框裡，或按框選擇檔案';
      return;
    }
    starting = true;
    groupSettings = await settings();
    lock(true);
    stopButton.focus();
    group = document.createElement('div');
    group.className = 'conversion';
    results.prepend(group);
    const planned = chosen.map((file) => ({id: nextId++, file, settings: groupSettings,
                                           view: newView(file.name), handle: null, note: ''}));
    for (const run of planned) {
      const {file} = run;
      if (canStream && direct.checked) {
        const names = await ask('names', {name: file.name, format: groupSettings.format});
        const ending = names.gpx.slice(names.gpx.lastIndexOf('.'));
        try {
          run.handle = await window.showSaveFilePicker({
            suggestedName: names.gpx,
            types: [{description: fileKinds[groupSettings.format], accept: {[names.type]: [ending]}}],
          });
        } catch (error) {
          // Cancelled, or no dialog without a fresh click: this log is kept in memory and
          // saved through its link.
          run.note = error.name === 'AbortError' ? '沒有選擇存檔位置，請按這個連結儲存'
                                                 : '無法開啟存檔位置的對話框，請按這個連結儲存';
        }
      }
    }
    runs = planned.concat(runs);  // after any files dropped while the dialogs were open
    starting = false;
    next();
  }

  // Files dropped while a conversion runs join it, after the files already waiting, with the
  // same settings; they are saved through their links, as no save dialog opens without a click.
  function queue(files) {
    const added = Array.from(files);
    if (added.length === 0) return;
    for (const file of added) {
      const run = {id: nextId++, file, settings: groupSettings, view: null, handle: null,
                   note: canStream && direct.checked ? '轉換中加入的檔案，請按這個連結儲存' : ''};
      run.view = newView(file.name);
      setStatus(run.view, 'queued', '排隊中，前面的檔案轉換完成後接著轉換');
      runs.push(run);
      const item = document.createElement('li');
      item.textContent = `${file.name} (${formatSize(file.size)}) 排隊中`;
      item.className = 'queued';
      chosenList.append(item);
    }
    const waiting = chosenList.querySelectorAll('.queued').length;
    queuedNote.textContent = `已加入 ${waiting} 個檔案，會在目前的轉換之後接著轉換`;
    queuedNote.hidden = false;
  }

  function choose(files) {
    if (group) {
      queue(files);
      return;
    }
    chosen = Array.from(files);
    chosenList.replaceChildren(...chosen.map((file) => {
      const item = document.createElement('li');
      item.textContent = `${file.name} (${formatSize(file.size)})`;
      return item;
    }));
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    start();
  });
  stopButton.addEventListener('click', () => {
    if (running) worker.postMessage({type: 'stop', id: running.id});
  });
  fields.step.addEventListener('change', checkStep);
  drop.addEventListener('click', () => chooser.click());
  drop.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      chooser.click();
    }
  });
  chooser.addEventListener('change', () => choose(chooser.files));
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    choose(event.dataTransfer.files);
  });
  // A file dropped beside the zone is not opened by the browser in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
})();
