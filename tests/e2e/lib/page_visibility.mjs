// Headless Chromium reports every page visible, whatever its window does. These make the page
// and its frames report hidden (as a minimised window does) and fire `visibilitychange`, so the
// page's own reaction to being hidden can be exercised and measured.

// An init script for a browser context: every frame asks its top window whether it is hidden.
export function visibilitySwitch() {
  const hidden = () => {
    try {
      return window.top.__vcPageHidden === true;
    } catch (_) {
      return false;
    }
  };
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: hidden });
  Object.defineProperty(Document.prototype, 'visibilityState', { configurable: true, get: () => (hidden() ? 'hidden' : 'visible') });
}

// Hides or shows the page and every frame in it, each told by a `visibilitychange` event.
export async function setPageHidden(page, hidden) {
  await page.evaluate((h) => { window.__vcPageHidden = h; }, hidden);
  for (const frame of page.frames()) {
    if (frame.isDetached()) continue;
    await frame.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  }
}
