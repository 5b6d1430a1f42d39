'use strict';
// The three-zone wedding colour wheel as a widget: drawn once pixel by pixel, picked with the
// pointer captured, its cursor placed for a stored colour. The wash and uplight dialogs each own one.

class ColorWheel {
  // `creamZone`: fraction of the radius around the centre that picks exactly the cream.
  // `onPick(hex, final)`: every move picks (final false), the release picks once more (final true).
  constructor(canvas, cursor, creamZone, onPick) {
    this.canvas = canvas;
    this.cursor = cursor;
    this.creamZone = creamZone;
    this.onPick = onPick;
    this.dragging = false;
    canvas.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      canvas.setPointerCapture(e.pointerId);
      this.dragging = true;
      this.pick(e, false);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (this.dragging) this.pick(e, false);
    });
    canvas.addEventListener('pointerup', (e) => {
      if (!this.dragging) return;
      this.pick(e, true);
      this.dragging = false;
    });
    canvas.addEventListener('pointercancel', () => {
      this.dragging = false;
    });
    canvas.addEventListener('lostpointercapture', () => {
      this.dragging = false;
    });
  }

  draw() {
    const size = this.canvas.width;
    const ctx = this.canvas.getContext('2d');
    const img = ctx.createImageData(size, size);
    const radius = size / 2;
    for (let py = 0; py < size; py++) {
      for (let px = 0; px < size; px++) {
        const dx = px + 0.5 - radius;
        const dy = py + 0.5 - radius;
        const d = Math.hypot(dx, dy);
        if (d > radius) continue;
        const hue = ((Math.atan2(dy, dx) * 180) / Math.PI + 360) % 360;
        const [r, g, b] = LightColors.wheelRGBAtPolar(hue, d / radius);
        const o = (py * size + px) * 4;
        img.data[o] = r;
        img.data[o + 1] = g;
        img.data[o + 2] = b;
        img.data[o + 3] = d > radius - 1.2 ? Math.round((255 * (radius - d)) / 1.2) : 255;
      }
    }
    ctx.putImageData(img, 0, 0);
  }

  pick(e, final) {
    const box = this.canvas.getBoundingClientRect();
    const size = box.width || this.canvas.width;
    const scale = box.height > 0 ? box.width / box.height : 1;
    const p = LightColors.wheelPick(e.clientX - box.left, (e.clientY - box.top) * scale, size, this.creamZone);
    this.setCursor(p.cursor);
    this.onPick(p.hex, final);
  }

  setCursor(pos) {
    this.cursor.style.left = pos.left + '%';
    this.cursor.style.top = pos.top + '%';
  }

  // The cursor for a stored colour, unless the operator is dragging it.
  place(hex) {
    if (!this.dragging) this.setCursor(LightColors.wheelCursorFor(hex));
  }
}
