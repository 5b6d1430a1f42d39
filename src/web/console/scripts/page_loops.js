'use strict';
// The page's repeating work runs only while it has something to do: a display-frame loop stops
// once its step reports that nothing moves and is woken by the next change, and neither it nor a
// repeating timer runs while the page is hidden; both resume when the page is shown again. A
// console left open all evening on a laptop then costs next to nothing between changes.

const PageLoops = (() => {
  const whenShown = [];
  const whenHidden = [];
  document.addEventListener('visibilitychange', () => {
    for (const fn of document.hidden ? whenHidden : whenShown) {
      try {
        fn();
      } catch (err) {
        console.error(err);
      }
    }
  });

  // step(now, sinceMs) draws one frame and returns true while something still moves (another
  // frame is wanted); sinceMs is the time since the loop's previous frame, or null for the first
  // frame after a rest. wake() asks for a frame after a change. A frame that arrives while the
  // page is hidden does nothing: showing the page wakes the loop again.
  function frameLoop(step) {
    let pending = 0;
    let last = null;
    function frame(now) {
      pending = 0;
      if (document.hidden) {
        last = null;
        return;
      }
      let more = false;
      try {
        more = step(now, last === null ? null : now - last);
      } catch (err) {
        console.error(err);
      }
      last = more ? now : null;
      if (more && !pending) pending = requestAnimationFrame(frame);
    }
    function wake() {
      if (!pending && !document.hidden) pending = requestAnimationFrame(frame);
    }
    whenShown.push(wake);
    return { wake };
  }

  // fn every `ms` while the page is shown; once more at once when it is shown again, since what it
  // keeps up to date may have changed meanwhile.
  function every(ms, fn) {
    let timer = 0;
    const start = () => {
      if (!timer) timer = setInterval(fn, ms);
    };
    whenHidden.push(() => {
      clearInterval(timer);
      timer = 0;
    });
    whenShown.push(() => {
      fn();
      start();
    });
    if (!document.hidden) start();
  }

  return { frameLoop, every, onShown: (fn) => whenShown.push(fn), onHidden: (fn) => whenHidden.push(fn) };
})();
