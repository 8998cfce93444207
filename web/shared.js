// What the page (page.js) and the show's worker (show.js) both do, whichever of them
// runs the program: make an instance of it, take in the audio worklet's reports, and
// let the program's own end pass quietly. A plain script: index.html loads it before page.js, the worker with
// importScripts.
'use strict';

// The worklet's report, stamped with when it came; its figures go into stats.
function takeSoundReport(data, stats) {
  const report = { ...data, at: performance.now() };
  stats.played = report.played;
  stats.starved = report.starved;
  stats.queued = report.queued;
  stats.level = report.peak;
  if (report.peak > stats.peak) stats.peak = report.peak;
  return report;
}

// The program's end unwinds the stack with an exception the runtime throws on purpose;
// it has been handled (ended) by then.
function letTheProgramEnd(scope) {
  scope.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });
  scope.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });
}

// A fresh instance of the compiled program with the data files in /data, not yet run.
// Its own lines go to note, the runtime's to warn; failed hears why it could not be made.
async function makeProgram({ program, data, hooks, note, warn, failed, onExit, onAbort }) {
  const instance = await createXmasdemo({
    noInitialRun: true,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(program, imports).then(
        (made) => receive(made, program),
        (error) => failed(String(error.message || error)),
      );
      return {};
    },
    print: note,
    printErr(line) {
      // The host's own lines say what went wrong; the runtime's go to the console.
      if (line.startsWith('xmasdemo:')) note(line.replace(/^xmasdemo: /, ''));
      else warn(line);
    },
    onExit,
    onAbort,
    xmas: hooks,
  });
  instance.FS.mkdir('/data');
  for (const [name, bytes] of data) instance.FS.writeFile(`/data/${name}`, bytes);
  return instance;
}
