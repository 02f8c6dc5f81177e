// Runs conversions off the page's thread: takes the log in slices, which the page reads for
// it, feeds them to the core in WebAssembly and sends the GPX on, either to a file the user
// chose or to the page, which keeps it as Blobs.
//
// Messages from the page:
//   {type: 'init', wasm?: ArrayBuffer, simd}      the module's bytes, when the page holds them;
//                                                   else the SIMD module's file when simd
//   {type: 'convert', id, file, settings, handle?, sliceBytes}
//   {type: 'stop', id}
//   {type: 'ask', id, what, text}                 what: 'step', the step text kept as the
//                                                   field is left; 'names', a file's save names,
//                                                   text {name, format}
//   {type: 'slice', id, start, bytes?, error?}     the bytes asked for, or when unreadable the
//                                                   browser's error: {name, message}
//   {type: 'buffer', bytes}                        a buffer of 'gpx' handed back, for the next
// Messages to the page:
//   {type: 'ready', defaults, zones, otherZones}
//   {type: 'progress', id, track, points, read, total}
//   {type: 'answer', id, value}                   in the order asked
//   {type: 'read', id, start, end}                 asks for bytes [start, end) of run id's log
//   {type: 'gpx', id, bytes, size}                 the next `size` bytes of run id's GPX, from
//                                                   the front of the ArrayBuffer `bytes`, unless
//                                                   it is written to `handle`
//   {type: 'done', id, report, result, names, wasmMemory}
//                                                   report: the CSV of qxgpx-convert --report;
//                                                   names: {gpx, report, type}, to save them
//                                                   under; gpx is the track file's name in the
//                                                   run's format, type its media type
//   {type: 'failed', id, reason}                    reason: Traditional Chinese, names the file
//   {type: 'stopped', id}
'use strict';

if (typeof createQxgpxEngine === 'undefined') importScripts('qxgpx_engine.js');

let engine = null;
let stopRequested = null;  // id of the run to stop
const queue = [];
let busy = false;

function call(name, returnType, argTypes, args) {
  return engine.ccall(name, returnType, argTypes, args);
}

// The reasons, worded by the core as for the other front ends.
// `error`, when given, is the browser's, told in words after the name.
const failed = (what, name, error) =>
  call(what, 'string', ['string', 'string', 'string'],
       [name, String(error?.name ?? ''), String(error?.message ?? '')]);
const texts = {
  read: (name, error) => failed('qx_read_failure', name, error),
  write: (name, error) => failed('qx_write_failure', name, error),
};

// The names a log's files are saved under, in the format chosen last.
function saveNames(name) {
  const bytes = new TextEncoder().encode(name);
  return JSON.parse(call('qx_save_names', 'string', ['array', 'number'], [bytes, bytes.length]));
}

// Chooses the format of the next run and of the names: 'gpx', 'kml' or 'geojson'.
const chooseFormat = (format) => call('qx_choose_format', 'number', ['string'], [format || 'gpx']);

// The page's questions, answered by the core.
const answers = {
  step: (text) => call('qx_step_text', 'string', ['string'], [text]),
  // The save names of the page's question, {name, format}, in the format it names.
  names: ({name, format}) => {
    chooseFormat(format);
    return saveNames(name);
  },
};

async function init(message) {
  const options = {};
  if (message.wasm) {
    options.wasmBinary = new Uint8Array(message.wasm);
  } else if (message.simd) {
    options.locateFile = (name, folder) => folder + name.replace(/\.wasm$/, '_simd.wasm');
  }
  engine = await createQxgpxEngine(options);
  const zones = call('qx_zone_labels', 'string', [], []).split('\n').filter(Boolean);
  const otherZones = call('qx_other_zones', 'string', [], []).split('\n').filter(Boolean);
  const defaults = JSON.parse(call('qx_defaults', 'string', [], []));
  postMessage({type: 'ready', defaults, zones, otherZones});
}

// Passes the GPX written so far to `give` as a view of the module's memory, valid only until
// `give` returns its promise, then lets the module reuse the room.
async function takeOutput(give) {
  const size = call('qx_output_size', 'number', [], []);
  if (size > 0) {
    const address = call('qx_output', 'number', [], []);
    await give(engine.HEAPU8.subarray(address, address + size));
  }
  call('qx_output_taken', null, [], []);
}

// Keeps the report written so far as a Blob, which holds a copy: once a megabyte of it is
// written, or at the end (`last`). Each Blob costs the browser about a millisecond whatever its
// size, and the report grows by a few kilobytes a slice.
const reportPieceBytes = 1 << 20;
function takeReport(parts, last) {
  const size = call('qx_report_size', 'number', [], []);
  if (!last && size < reportPieceBytes) return;
  if (size > 0) {
    const address = call('qx_report', 'number', [], []);
    parts.push(new Blob([engine.HEAPU8.subarray(address, address + size)]));
  }
  call('qx_report_taken', null, [], []);
}

// The reads asked of the page, by run and start: a slice of a run that stopped or failed, still
// on its way, is no slice of the next. The page reads them: a read here would wait while the
// core converts, as its bytes come on this thread.
const reads = new Map();
function readSlice(id, start, end) {
  return new Promise((resolve, reject) => {
    reads.set(`${id} ${start}`, {resolve, reject});
    postMessage({type: 'read', id, start, end});
  });
}

function sliceRead({id, start, bytes, error}) {
  const key = `${id} ${start}`;
  const waiting = reads.get(key);
  if (!waiting) return;
  reads.delete(key);
  if (bytes) waiting.resolve(bytes);
  else waiting.reject(error);
}

// Returns {next()}, which gives the read of the next slice of run id's log of `total` bytes, or
// null after the last. Three slices are read ahead, so that the core seldom waits for the disk
// or for the page's thread, which also makes the GPX's Blobs (three took 15-30 ms off 0.4 s at
// 1M rows).
// The first slice is 256 KB and each next one twice the one before, up to `sliceBytes`: the
// core starts on the first while the page reads on (a first slice of 4 MB kept it waiting
// 23-31 ms, one of 256 KB 4-8 ms).
function sliceReader(id, total, sliceBytes) {
  const pending = [];
  let requested = 0;
  let size = Math.min(sliceBytes, 1 << 18);
  const readAhead = () => {
    while (pending.length < 3 && requested < total) {
      const end = Math.min(requested + size, total);
      size = Math.min(size * 2, sliceBytes);
      const reading = readSlice(id, requested, end);
      reading.catch(() => {});  // a read left behind by a stop or failure stays quiet
      pending.push(reading);
      requested = end;
    }
  };
  return {
    next() {
      readAhead();
      const reading = pending.shift() || null;
      readAhead();
      return reading;
    },
  };
}

// Copies the bytes straight into the buffer the engine lends, as much at a time as it offers,
// and commits them.
function feed(bytes) {
  for (let at = 0; at < bytes.length;) {
    const address = call('qx_lend', 'number', [], []);
    const size = Math.min(call('qx_lent_size', 'number', [], []), bytes.length - at);
    engine.HEAPU8.set(bytes.subarray(at, at + size), address);
    call('qx_commit', null, ['number'], [size]);
    at += size;
  }
}

// The buffers the GPX crosses to the page in, handed back once the page has made a Blob of
// them: a buffer used before costs a copy, a new one also the memory's first touch, and a Blob
// made here would keep the core waiting (73 MB of GPX took Chrome 60-130 ms as Blobs).
const gpxBufferBytes = 8 << 20;
const spareBuffers = [];
function sendGpx(id, bytes) {
  for (let at = 0; at < bytes.length;) {
    const buffer = spareBuffers.pop() || new ArrayBuffer(gpxBufferBytes);
    const size = Math.min(buffer.byteLength, bytes.length - at);
    new Uint8Array(buffer, 0, size).set(bytes.subarray(at, at + size));
    postMessage({type: 'gpx', id, bytes: buffer, size}, [buffer]);
    at += size;
  }
}

// Where the GPX goes: the file chosen (`handle`), else to the page, which keeps it as Blobs, so
// that the browser, not this worker, holds the output. give(bytes) takes a view of the
// module's memory.
function gpxTarget(id, handle) {
  let writable = null;
  return {
    async open() {
      if (handle) writable = await handle.createWritable();
    },
    // A Blob copies the bytes at once; a file writes later, so it gets a copy of its own.
    give(bytes) {
      if (writable) return writable.write(bytes.slice());
      sendGpx(id, bytes);
      return Promise.resolve();
    },
    async abandon() {
      if (writable) await writable.abort().catch(() => {});
    },
    async close() {
      if (writable) await writable.close();
    },
  };
}

// Ends run id early with `message`: the core stopped, what went to the chosen file dropped.
async function endEarly(target, message) {
  call('qx_stop', null, [], []);
  await target.abandon();
  postMessage(message);
}

// Feeds run id's log to the core slice by slice, sending the GPX and the progress on as they
// grow; returns false when the run ended early, which it has then told the page.
async function feedSlices(id, file, sliceBytes, target, reportParts) {
  let read = 0;
  const total = file.size;
  const slices = sliceReader(id, total, sliceBytes);
  for (let reading = slices.next(); reading; reading = slices.next()) {
    let buffer;
    try {
      buffer = await reading;
    } catch (error) {
      await endEarly(target, {type: 'failed', id, reason: texts.read(file.name, error)});
      return false;
    }
    if (stopRequested === id) {
      await endEarly(target, {type: 'stopped', id});
      return false;
    }
    read += buffer.byteLength;
    feed(new Uint8Array(buffer));
    await takeOutput(target.give);
    takeReport(reportParts);
    postMessage({
      type: 'progress', id, read, total,
      track: call('qx_track', 'string', [], []),
      points: call('qx_points', 'number', [], []),
    });
  }
  return true;
}

// Finishes run id once its log is fed, and tells the page the result: the GPX, the report and
// the table's figures, or why there is none.
async function finishRun(id, file, target, targetName, reportParts) {
  call('qx_finish', null, [], []);
  await takeOutput(target.give);
  takeReport(reportParts, true);
  const notLog = call('qx_not_a_log', 'string', ['string'], [file.name]);
  const result = JSON.parse(call('qx_result', 'string', [], []));
  if (notLog) {
    await target.abandon();
    postMessage({type: 'failed', id, reason: notLog});
    return;
  }
  try {
    await target.close();
  } catch (error) {
    postMessage({type: 'failed', id, reason: texts.write(targetName, error)});
    return;
  }
  const report = new Blob(reportParts, {type: 'text/csv'});
  postMessage({type: 'done', id, report, result, names: saveNames(file.name),
               wasmMemory: engine.HEAPU8.length});
}

async function convert(message) {
  reads.clear();
  const {id, file, settings: s, handle} = message;
  chooseFormat(s.format);
  const problem = call('qx_begin', 'string',
                       ['number', 'string', 'string', 'string', 'string', 'number', 'string',
                        'string', 'number', 'number'],
                       [s.filter ? 1 : 0, s.min, s.max, s.step, s.zone, s.speedExtension ? 1 : 0,
                        s.shift || '', s.maxJump || '', s.repeatedTimes ? 1 : 0, s.emptyTracks ? 1 : 0]);
  if (problem) {
    postMessage({type: 'failed', id, reason: problem});
    return;
  }
  const target = gpxTarget(id, handle);
  const targetName = handle ? handle.name : '';
  try {
    await target.open();
  } catch (error) {
    call('qx_stop', null, [], []);
    postMessage({type: 'failed', id, reason: texts.write(targetName, error)});
    return;
  }
  const reportParts = [];
  try {
    if (await feedSlices(id, file, message.sliceBytes || 4 << 20, target, reportParts)) {
      await finishRun(id, file, target, targetName, reportParts);
    }
  } catch (error) {
    const reason = handle ? texts.write(targetName, error) : texts.read(file.name, error);
    await endEarly(target, {type: 'failed', id, reason});
  }
}

async function drain() {
  if (busy) return;
  busy = true;
  while (queue.length > 0) await convert(queue.shift());
  busy = false;
}

let ready = null;  // the engine's start

onmessage = (event) => {
  const message = event.data;
  if (message.type === 'init') {
    ready = init(message);
    ready.catch((error) => postMessage({type: 'broken', reason: String(error)}));
  } else if (message.type === 'ask') {
    ready.then(() => postMessage({type: 'answer', id: message.id, value: answers[message.what](message.text)}));
  } else if (message.type === 'convert') {
    queue.push(message);
    drain();
  } else if (message.type === 'slice') {
    sliceRead(message);
  } else if (message.type === 'buffer') {
    spareBuffers.push(message.bytes);
  } else if (message.type === 'stop') {
    stopRequested = message.id;
  }
};
