// What the page (page.js) and the show's worker (show.js) both do, whichever of them
// runs the program: take in the audio worklet's reports, and let the program's own end
// pass quietly. A plain script: index.html loads it before page.js, the worker with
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
