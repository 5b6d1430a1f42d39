// Pictures read back inside a browser page: after `installImagePixels(page)`, code evaluated in
// that page can call `imagePixels(src)` for the ImageData of a picture (any image address, data
// URLs included) at its own size. Installed for the page as it is and for every later load.
function defineImagePixels() {
  window.imagePixels = async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(img, 0, 0);
    return ctx.getImageData(0, 0, img.width, img.height);
  };
}

export async function installImagePixels(page) {
  await page.addInitScript(defineImagePixels);
  await page.evaluate(defineImagePixels);
}

// A PNG buffer (a screenshot) as a data URL for `imagePixels`.
export function pngDataUrl(buf) {
  return `data:image/png;base64,${buf.toString('base64')}`;
}
