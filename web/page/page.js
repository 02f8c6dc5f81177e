// The page: the window's settings, the drop zone, the live line and one result per log.
// Every conversion runs in the worker; this thread only shows what it reports.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const form = $('settings');
  const fields = {step: $('step'), zone: $('zone'), filter: $('filter'), min: $('min'), max: $('max')};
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

  let chosen = [];
  let runs = [];  // {id, file, view, handle}
  let running = null;
  let nextId = 1;
  let stepCheck = () => {};

  // The file name without its folder and its last extension, with ".gpx": log.0128.csv -> log.0128.gpx.
  function gpxName(path) {
    let name = path.slice(path.lastIndexOf('\\') + 1);
    const dot = name.lastIndexOf('.');
    if (dot >= 0) name = name.slice(0, dot);
    return name + '.gpx';
  }

  function startWorker() {
    const inline = document.getElementById('qxgpx-worker');
    if (!inline) return {worker: new Worker('worker.js'), wasm: undefined};
    const decode = (id) => Uint8Array.from(atob(document.getElementById(id).textContent.trim()),
                                           (c) => c.charCodeAt(0));
    const source = new Blob([decode('qxgpx-worker')], {type: 'text/javascript'});
    return {worker: new Worker(URL.createObjectURL(source)), wasm: decode('qxgpx-wasm').buffer};
  }

  const started = startWorker();
  const worker = started.worker;
  worker.onmessage = (event) => handlers[event.data.type](event.data);
  worker.onerror = () => { status.textContent = '無法啟動轉換程式，請改用較新的瀏覽器'; };
  worker.postMessage({type: 'init', wasm: started.wasm}, started.wasm ? [started.wasm] : []);

  const handlers = {
    ready({defaults, zones}) {
      const caption = `GPS資料轉檔 for QX-318K  Version ${defaults.version}`;
      document.title = caption;
      $('caption').textContent = caption;
      for (const label of zones) fields.zone.add(new Option(label, label, false, label === defaults.zone));
      fields.step.value = defaults.step;
      fields.filter.checked = defaults.filter;
      fields.min.value = defaults.min;
      fields.max.value = defaults.max;
      stepCheck = (leading) => {
        if (!(leading > 0)) fields.step.value = defaults.step;
      };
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
    done({id, blob, result, wasmMemory}) {
      const run = finishRun(id);
      run.view.root.dataset.wasmMemory = String(wasmMemory);
      showDone(run, blob, result);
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
    return run && run.id === id ? run : {view: newView('')};
  }

  function setStatus(view, kind, text) {
    view.status.className = 'result-status ' + kind;
    view.status.textContent = text;
    view.root.dataset.state = kind;
  }

  function newView(name) {
    const root = $('result-template').content.firstElementChild.cloneNode(true);
    const view = {
      root,
      status: root.querySelector('.result-status'),
      save: root.querySelector('.result-save'),
      body: root.querySelector('.result-body'),
      tbody: root.querySelector('tbody'),
      tfoot: root.querySelector('tfoot'),
      picture: root.querySelector('.picture'),
    };
    root.querySelector('.result-name').textContent = name;
    view.body.hidden = true;
    results.prepend(root);
    return view;
  }

  function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }

  function showDone(run, blob, result) {
    const {view} = run;
    setStatus(view, 'done', '轉換完成!!!');
    const name = gpxName(run.file.name);
    if (blob) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.className = 'save';
      link.textContent = `儲存 ${name} (${formatSize(blob.size)})`;
      view.save.append(link);
    } else {
      view.save.textContent = `已寫入 ${run.handle.name}`;
    }
    const colours = pictureColours(result.table.length);
    result.table.forEach((track, i) => {
      const row = view.tbody.insertRow();
      const name = cell(row, track.name);
      const swatch = document.createElement('span');
      swatch.className = 'swatch';
      swatch.style.background = colours[i];
      name.prepend(swatch);
      cell(row, track.first);
      cell(row, track.last);
      cell(row, track.points.toLocaleString('zh-TW'), 'count');
    });
    const total = view.tfoot.insertRow();
    cell(total, `共 ${result.tracks.toLocaleString('zh-TW')} 條軌跡`);
    cell(total, `略過 ${result.linesPassedOver.toLocaleString('zh-TW')} 行`).colSpan = 2;
    cell(total, result.pointsWritten.toLocaleString('zh-TW'), 'count');
    drawTracks(view.picture, result.table, colours);
    view.body.hidden = false;
  }

  function formatSize(bytes) {
    if (bytes < 1024) return `${bytes} B`;
    if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
    return `${(bytes / 1024 / 1024).toFixed(1)} MB`;
  }

  function settings() {
    return {
      filter: fields.filter.checked, min: fields.min.value, max: fields.max.value,
      step: fields.step.value, zone: fields.zone.value,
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

  function next() {
    const run = runs.shift();
    if (!run) {
      lock(false);
      return;
    }
    running = run;
    progress.value = 0;
    status.textContent = `正在讀取 ${run.file.name}`;
    worker.postMessage({type: 'convert', id: run.id, file: run.file, settings: run.settings,
                        handle: run.handle, sliceBytes});
  }

  async function start() {
    if (running) return;
    if (chosen.length === 0) {
      status.textContent = '請先把來源檔(*.CSV)拖到上面的框裡，或按框選擇檔案';
      return;
    }
    lock(true);
    const current = settings();
    const planned = [];
    for (const file of chosen) {
      const run = {id: nextId++, file, settings: current, view: null, handle: null};
      if (canStream && direct.checked) {
        try {
          run.handle = await window.showSaveFilePicker({
            suggestedName: gpxName(file.name),
            types: [{description: 'GPS標準交換檔(*.GPX)', accept: {'application/gpx+xml': ['.gpx']}}],
          });
        } catch (error) {
          if (error.name === 'AbortError') continue;  // cancelled: that log is left out
          run.handle = null;  // no picker without a fresh click: keep this one in memory
        }
      }
      planned.push(run);
    }
    for (const run of planned) run.view = newView(run.file.name);
    runs = planned;
    next();
  }

  function choose(files) {
    if (running) return;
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
  fields.step.addEventListener('input', () => stepCheck(leadingNumber(fields.step.value)));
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

  // The number the text begins with, blanks skipped, 0 when none: "12abc" -> 12, "abc" -> 0.
  function leadingNumber(text) {
    const match = /^[ \t]*([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)/.exec(text);
    return match ? Number(match[1]) : 0;
  }
})();
