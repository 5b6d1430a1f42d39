// Draws the blank floral wedding card that the Booth TV recolours: a cream 1248×832 picture with a
// wreath of pink and blue flowers, green leaves and yellow flower hearts around an empty centre.
// Seeded, so every build makes the same bytes.
//
//   floral_template <output.png>
//
// The recolouring recognises flowers by hue (pink 335..22°, blue 186..255°), leaves (72..168°) and
// hearts (40..72°), and never touches the centre box where the names are set; every colour below
// is chosen inside those ranges, and nothing is drawn within a margin of that box.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kW = 1248;
constexpr int kH = 832;
constexpr uint64_t kSeed = 0x5EEDF10A;
constexpr double kPi = 3.14159265358979323846;

// The names' box in template pixels (the renderer's 18..82 % and 22..77 %), plus a margin so that
// the stretch's interpolation cannot carry colour into it either.
constexpr double kBoxL = 0.18 * kW - 14, kBoxR = 0.82 * kW + 14;
constexpr double kBoxT = 0.22 * kH - 14, kBoxB = 0.77 * kH + 14;

struct Rng {
  uint64_t s;
  uint64_t next() {
    s += 0x9E3779B97F4A7C15ULL;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform(double a, double b) { return a + (b - a) * static_cast<double>(next() >> 11) / 9007199254740992.0; }
};

struct Rgb {
  double r, g, b;
};

Rgb hsl(double h, double s, double l) {
  h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
  const double m = l - c / 2;
  double r = 0, g = 0, b = 0;
  if (h < 60) r = c, g = x;
  else if (h < 120) r = x, g = c;
  else if (h < 180) g = c, b = x;
  else if (h < 240) g = x, b = c;
  else if (h < 300) r = x, b = c;
  else r = c, b = x;
  return {(r + m) * 255, (g + m) * 255, (b + m) * 255};
}

class Canvas {
 public:
  Canvas() : px_(static_cast<size_t>(kW) * kH, Rgb{246, 241, 231}) {}

  // Blends a shape over the picture. inside(x, y) tells whether a point lies in the shape; colour(x, y)
  // gives its colour there. Edges are smoothed by 3×3 samples a pixel.
  template <class Inside, class Colour>
  void fill(double cx, double cy, double radius, Inside inside, Colour colour) {
    const int x0 = std::max(0, static_cast<int>(cx - radius) - 1), x1 = std::min(kW - 1, static_cast<int>(cx + radius) + 1);
    const int y0 = std::max(0, static_cast<int>(cy - radius) - 1), y1 = std::min(kH - 1, static_cast<int>(cy + radius) + 1);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 3; ++sy)
          for (int sx = 0; sx < 3; ++sx)
            if (inside(x + (sx + 0.5) / 3.0, y + (sy + 0.5) / 3.0)) ++hits;
        if (!hits) continue;
        const double a = hits / 9.0;
        const Rgb c = colour(x + 0.5, y + 0.5);
        Rgb& p = px_[static_cast<size_t>(y) * kW + x];
        p = {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
      }
    }
  }

  bool writePng(const char* path) const {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, &info);
      std::fclose(f);
      return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(kW) * 3);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const Rgb& p = px_[static_cast<size_t>(y) * kW + x];
        row[x * 3] = static_cast<png_byte>(std::clamp(std::lround(p.r), 0L, 255L));
        row[x * 3 + 1] = static_cast<png_byte>(std::clamp(std::lround(p.g), 0L, 255L));
        row[x * 3 + 2] = static_cast<png_byte>(std::clamp(std::lround(p.b), 0L, 255L));
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
  }

 private:
  std::vector<Rgb> px_;
};

// Distance from a point to the names' box (0 inside it).
double distanceToBox(double x, double y) {
  const double dx = std::max({kBoxL - x, 0.0, x - kBoxR});
  const double dy = std::max({kBoxT - y, 0.0, y - kBoxB});
  return std::hypot(dx, dy);
}

// A point in an ellipse centred at (cx, cy), semi-axes a (along angle) and b.
bool inEllipse(double x, double y, double cx, double cy, double a, double b, double angle) {
  const double dx = x - cx, dy = y - cy;
  const double u = dx * std::cos(angle) + dy * std::sin(angle);
  const double v = -dx * std::sin(angle) + dy * std::cos(angle);
  return (u * u) / (a * a) + (v * v) / (b * b) <= 1.0;
}

void leaf(Canvas& c, Rng& rng, double x, double y, double angle, double length) {
  const double h = rng.uniform(96, 138), s = rng.uniform(0.36, 0.5), l = rng.uniform(0.36, 0.46);
  const double w = length * rng.uniform(0.26, 0.34);
  const double mx = x + std::cos(angle) * length / 2, my = y + std::sin(angle) * length / 2;
  c.fill(mx, my, length / 2 + 2, [&](double px, double py) { return inEllipse(px, py, mx, my, length / 2, w / 2, angle); },
         [&](double px, double py) {
           // Darker along the midrib, lighter towards the tip.
           const double dx = px - mx, dy = py - my;
           const double v = std::fabs(-dx * std::sin(angle) + dy * std::cos(angle)) / (w / 2);
           const double u = (dx * std::cos(angle) + dy * std::sin(angle)) / (length / 2);
           return hsl(h, s, l - (v < 0.12 ? 0.08 : 0.0) + 0.05 * u);
         });
}

void flower(Canvas& c, Rng& rng, double x, double y, double r, bool pink) {
  const double h = pink ? rng.uniform(338, 368) : rng.uniform(200, 226);
  const double s = pink ? rng.uniform(0.58, 0.74) : rng.uniform(0.5, 0.64);
  const double l = pink ? rng.uniform(0.74, 0.8) : rng.uniform(0.68, 0.76);
  const int petals = 5 + static_cast<int>(rng.next() % 3);
  const double turn = rng.uniform(0, 2 * kPi);
  // Two rings: larger, deeper petals behind, smaller, lighter ones in front.
  for (int ring = 0; ring < 2; ++ring) {
    const double scale = ring == 0 ? 1.0 : 0.68;
    const double shift = ring == 0 ? 0.0 : kPi / petals;
    for (int i = 0; i < petals; ++i) {
      const double a = turn + shift + 2 * kPi * i / petals;
      const double pr = 0.55 * r * scale;
      const double px = x + std::cos(a) * pr, py = y + std::sin(a) * pr;
      const double pa = 0.55 * r * scale, pb = 0.34 * r * scale;
      c.fill(px, py, pa + 1, [&](double qx, double qy) { return inEllipse(qx, qy, px, py, pa, pb, a); },
             [&](double qx, double qy) {
               const double t = std::hypot(qx - x, qy - y) / (r * scale);
               return hsl(h, s, std::clamp(l - 0.13 + 0.16 * t + (ring ? 0.03 : 0.0), 0.3, 0.9));
             });
    }
  }
  // The heart, with a few deeper dots.
  const double hr = 0.22 * r;
  c.fill(x, y, hr + 1, [&](double qx, double qy) { return std::hypot(qx - x, qy - y) <= hr; },
         [&](double qx, double qy) { return hsl(50, 0.86, 0.6 - 0.08 * std::hypot(qx - x, qy - y) / hr); });
  for (int i = 0; i < 6; ++i) {
    const double a = rng.uniform(0, 2 * kPi), d = rng.uniform(0, hr * 0.6);
    const double dx = x + std::cos(a) * d, dy = y + std::sin(a) * d, dr = std::max(1.2, hr * 0.14);
    c.fill(dx, dy, dr + 1, [&](double qx, double qy) { return std::hypot(qx - dx, qy - dy) <= dr; },
           [&](double, double) { return hsl(44, 0.8, 0.46); });
  }
}

void bud(Canvas& c, Rng& rng, double x, double y, double r, bool pink) {
  const double h = pink ? rng.uniform(340, 360) : rng.uniform(204, 222);
  c.fill(x, y, r + 1, [&](double qx, double qy) { return std::hypot(qx - x, qy - y) <= r; },
         [&](double, double qy) { return hsl(h, 0.6, 0.7 + 0.08 * (qy - y) / r); });
}

// A point on the wreath: a rounded rectangle around the centre, inset from the edges.
void wreathPoint(double t, double& x, double& y) {
  const double left = 78, right = kW - 78, top = 70, bottom = kH - 70;
  const double w = right - left, h = bottom - top, perimeter = 2 * (w + h);
  double d = std::fmod(t, 1.0) * perimeter;
  if (d < w) { x = left + d; y = top; return; }
  d -= w;
  if (d < h) { x = right; y = top + d; return; }
  d -= h;
  if (d < w) { x = right - d; y = bottom; return; }
  d -= w;
  x = left;
  y = bottom - d;
}

// How near the nearest corner a wreath point is, 0 (mid-edge) to 1 (at the corner).
double cornerness(double x, double y) {
  const double fx = std::fabs(x - kW / 2.0) / (kW / 2.0), fy = std::fabs(y - kH / 2.0) / (kH / 2.0);
  return std::clamp(std::min(fx, fy) * 1.25 - 0.2, 0.0, 1.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floral_template <output.png>\n");
    return 2;
  }
  Rng rng{kSeed};
  Canvas canvas;

  struct Bloom {
    double x, y, r;
    bool pink;
  };
  std::vector<Bloom> blooms;
  constexpr int kStations = 46;
  for (int i = 0; i < kStations; ++i) {
    double x, y;
    wreathPoint((i + rng.uniform(-0.25, 0.25)) / kStations, x, y);
    const double k = cornerness(x, y);
    // Corners carry the big bouquets; the edges a lighter garland.
    const int count = 1 + (k > 0.5 ? 2 : 0);
    for (int j = 0; j < count; ++j) {
      const double r = rng.uniform(20, 30) + 28 * k * rng.uniform(0.6, 1.0);
      const double jx = x + rng.uniform(-30, 30) * (0.4 + k), jy = y + rng.uniform(-26, 26) * (0.4 + k);
      if (distanceToBox(jx, jy) < r * 1.15 + 6) continue;
      blooms.push_back({jx, jy, r, rng.uniform(0, 1) < 0.58});
    }
  }

  // Leaves first, pointing away from their flower, kept clear of the centre.
  for (const Bloom& b : blooms) {
    const int leaves = 2 + static_cast<int>(rng.next() % 3);
    for (int i = 0; i < leaves; ++i) {
      const double a = rng.uniform(0, 2 * kPi), len = b.r * rng.uniform(1.3, 1.9);
      const double tipX = b.x + std::cos(a) * (len + b.r * 0.2), tipY = b.y + std::sin(a) * (len + b.r * 0.2);
      if (distanceToBox(tipX, tipY) < 8 || distanceToBox(b.x + std::cos(a) * (b.r * 0.2 + len / 2), b.y + std::sin(a) * (b.r * 0.2 + len / 2)) < len / 2 + 4)
        continue;
      leaf(canvas, rng, b.x + std::cos(a) * b.r * 0.2, b.y + std::sin(a) * b.r * 0.2, a, len);
    }
  }
  // Buds and berries scattered along the wreath between the flowers.
  for (int i = 0; i < 140; ++i) {
    double x, y;
    wreathPoint(rng.uniform(0, 1), x, y);
    x += rng.uniform(-60, 60);
    y += rng.uniform(-55, 55);
    const double r = rng.uniform(3, 7);
    if (x < r || y < r || x > kW - r || y > kH - r || distanceToBox(x, y) < r + 6) continue;
    bud(canvas, rng, x, y, r, rng.uniform(0, 1) < 0.55);
  }
  for (const Bloom& b : blooms) flower(canvas, rng, b.x, b.y, b.r, b.pink);

  if (!canvas.writePng(argv[1])) {
    std::fprintf(stderr, "floral_template: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
