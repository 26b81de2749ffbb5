// Long work on the page's thread done a part at a time, each part in a task of its own.
/* global setTimeout, clearTimeout, performance */

// How long one part may hold the page's thread: with the drawing and the
// collector's share, the page stays well within 50 ms.
const PART_MS = 8;

// Runs "step(until)", which does some of the work, stops once
// performance.now() passes "until" and answers true when all of it is done:
// a first part at once, the others in later tasks, then "done()" in the
// task of the last part. Answers { finished: whether the first part did it
// all (done() is then not called), stop(): no more parts }. "partMs" is
// the length of one part.
function workInParts(step, done, partMs = PART_MS) {
  const job = { finished: step(performance.now() + partMs), stop: () => {} };
  if (job.finished) return job;
  let timer = null;
  const next = () => {
    timer = null;
    if (step(performance.now() + partMs)) done();
    else timer = setTimeout(next, 0);
  };
  timer = setTimeout(next, 0);
  job.stop = () => {
    clearTimeout(timer);
    timer = null;
  };
  return job;
}
