/*
 * Produces a floral background as PNG bytes, with the template's pink and blue areas shifted
 * towards two chosen colours. RenderPNG normalises the colours, looks in a one-entry cache, and
 * otherwise copies the decoded and scaled base image, recolours the copy and encodes it. The base
 * and the cache are shared under mu_, but the slow work runs outside the lock. Recolouring and
 * encoding split their rows over up to four threads, each writing only its own rows or its own
 * band. Pixels are judged in HSL, where soft hue masks decide how strongly each one changes.
 */
#include "boothtv/floral.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "common/hex_color.h"
#include "common/strings.h"

namespace vc::boothtv {
namespace {

// Expects e in 0..1. The slope is zero at both ends, so masks built on it have no visible edge.
double smoothstep(double e) { return e * e * (3 - 2 * e); }

// The limits come before the cast because converting a double outside 0..255 to uint8_t is
// undefined.
uint8_t roundChannel(double v) {
  if (v <= 0) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(std::round(v));  // half away from zero
}

// The recolour of one pixel, or false when it is left alone.
struct Targets {
  // Primary steers pink pixels and secondary steers blue ones.
  HSL primary, secondary;
};

// Works in place and leaves the pixel untouched whenever it returns false. The tests run from
// cheap to costly: an integer spread check, then the HSL conversion, then the hue masks.
bool recolorPixel(uint8_t& r, uint8_t& g, uint8_t& b, const Targets& t) {
  const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
  // Near-grey pixels have no dependable hue, and leaving here spares them the conversion.
  if (mx - mn < 14) return false;
  const HSL c = rgbToHSL(r, g, b);
  if (c.s < 0.18 || c.l > 0.94) return false;
  // Leaves stay green: a pixel at or close to the green range is skipped, and one further out is
  // only weakened through the (1 - green) factor below.
  const double green = hueRangeMask(c.h, 72, 168, 14);
  if (green > 0.75) return false;
  const double yellow = hueRangeMask(c.h, 40, 72, 10);
  if (yellow > 0.75) return false;
  // The range wraps through red, from 335 up to 360 and on from 0 to 22.
  const double pink = hueRangeMask(c.h, 335, 22, 16);
  const double blue = hueRangeMask(c.h, 186, 255, 16);
  if (pink <= 0.01 && blue <= 0.01) return false;
  // Fades the effect in with saturation: 0.18 gives 0, 0.24 gives 0.5, and 0.30 or more gives 1,
  // so pale pixels blend into the ones left alone.
  const double w = smoothstep(std::clamp((c.s - 0.18) / 0.12, 0.0, 1.0));
  double th, ts, tl, weight;
  if (pink >= blue) {
    th = t.primary.h;
    // Part of the pixel's own saturation is kept so that petals hold their texture. A pixel at 0.6
    // with a primary at 0.4 gets 0.27 + 0.232 = 0.502.
    ts = std::min(0.88, 0.45 * c.s + 0.58 * t.primary.s);
    // Shifts the pixel's lightness instead of replacing it, which preserves shading. A primary
    // lightness of 0.88 adds 0.042 to every pink pixel before the limits apply.
    tl = std::clamp(c.l + (t.primary.l - 0.78) * 0.42, 0.16, 0.92);
    // Only this branch needs the yellow factor: the feathers of pink and yellow overlap between 30
    // and 38 degrees, while blue fades out at 170, far above yellow.
    weight = (1 - yellow) * w * pink * (1 - green);
  } else {
    th = t.secondary.h;
    ts = std::min(0.88, 0.45 * c.s + 0.58 * t.secondary.s);
    tl = std::clamp(c.l + (t.secondary.l - 0.75) * 0.42, 0.16, 0.92);
    weight = w * blue * (1 - green);
  }
  if (weight <= 0.01) return false;
  const RGB8 n = hslToRGB(th, ts, tl);
  auto blend = [weight](uint8_t old, uint8_t target) {
    // Moves the channel by its share of the way: 200 towards 100 at weight 0.25 gives 175.
    return roundChannel(old + (static_cast<double>(target) - old) * weight);
  };
  r = blend(r, n.r);
  g = blend(g, n.g);
  b = blend(b, n.b);
  return true;
}

// The read position that libpng hands back to readFromSpan on each call.
struct PngReadSource {
  std::span<const unsigned char> data;
  size_t offset = 0;
};

void readFromSpan(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<PngReadSource*>(png_get_io_ptr(png));
  // png_error does not return, so the copy below never runs past the end of the data.
  if (src->offset + length > src->data.size()) png_error(png, "unexpected end of data");
  std::memcpy(out, src->data.data() + src->offset, length);
  src->offset += length;
}

// libpng reports errors by longjmp; the message is kept here for the error value.
void onPngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  if (text) *text = message ? message : "png error";
  // libpng requires that an error handler never returns; the jump lands at the setjmp in
  // decodePNG.
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

// Splits rows 0..rows-1 into bands and runs fn(first, end) for each, the first band on the calling
// thread and the others on threads joined before returning. A render is a one-off burst of work on
// a request thread; spreading it over the cores keeps a colour change well under a frame budget.
template <class Fn>
void forEachBand(int rows, Fn&& fn) {
  // hardware_concurrency may report 0, which the lower limit turns into one band.
  const int bands = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  // Rounded up so that the bands cover all rows: 10 rows in 4 bands give a step of 3 and a last
  // band of one row. With 5 rows the step is 2 and the fourth band is not started, so fn may see
  // fewer bands than the limit.
  const int step = (rows + bands - 1) / bands;
  std::vector<std::jthread> helpers;
  for (int b = 1; b < bands && b * step < rows; ++b)
    helpers.emplace_back([&fn, b, step, rows] { fn(b, b * step, std::min(rows, (b + 1) * step)); });
  fn(0, 0, std::min(rows, step));
}

void appendBigEndian32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// The length field counts only the data, whereas the CRC covers the type and the data, which is
// why start is taken after the length.
void appendChunk(std::string& out, const char* type, std::string_view data) {
  appendBigEndian32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.append(type, 4);
  out.append(data);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  appendBigEndian32(out, static_cast<uint32_t>(crc));
}

}  // namespace

// An accepted colour is formatted again from its parsed value, so different spellings of one
// colour share a cache key in RenderPNG.
std::string normalizeHexColor(std::string_view text, std::string_view fallback) {
  const auto c = parseHexColor(trimSpace(text), HashSign::Required);
  return c ? formatHexColor(*c) : std::string(fallback);
}

// Unreadable text gives a fixed pink instead of an error.
RGB8 parseHexRGB(std::string_view text) {
  const auto c = parseHexColor(text, HashSign::Optional);
  if (!c) return {245, 194, 209};
  return {c->r, c->g, c->b};
}

HSL rgbToHSL(uint8_t r8, uint8_t g8, uint8_t b8) {
  const double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  HSL out;
  out.l = (mx + mn) / 2;
  const double d = mx - mn;
  // Grey has no hue, and returning here also keeps black and white from dividing by zero below.
  if (d == 0) return out;
  out.s = out.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
  double h;
  if (mx == r) {
    // Hue counts in sixths of the circle. For (255, 0, 51) this is -0.2, which wraps to 5.8 and
    // becomes 348 degrees.
    h = (g - b) / d;
    if (h < 0) h += 6;
  } else if (mx == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  out.h = h * 60;
  return out;
}

RGB8 hslToRGB(double h, double s, double l) {
  // fmod is slow and this runs per recoloured pixel: hues from rgbToHSL are already in range, and
  // for q in [0, 6) q - 2·floor(q/2) equals fmod(q, 2) exactly.
  if (!(h >= 0 && h < 360)) h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
  // c is the spread between the strongest and weakest channel, and x is the middle one. Hue 348
  // with s = 1 and l = 0.5 gives c = 1, q = 5.8 and x = 0.2, hence (255, 0, 51).
  const double c = (1 - std::fabs(2 * l - 1)) * s;
  const double q = h / 60;
  const double x = c * (1 - std::fabs(q - 2 * std::floor(q / 2) - 1));
  double r, g, b;
  if (h < 60) r = c, g = x, b = 0;
  else if (h < 120) r = x, g = c, b = 0;
  else if (h < 180) r = 0, g = c, b = x;
  else if (h < 240) r = 0, g = x, b = c;
  else if (h < 300) r = x, g = 0, b = c;
  else r = c, g = 0, b = x;
  // Lifts all three channels equally so that their midpoint lands on l.
  const double m = l - c / 2;
  return {roundChannel((r + m) * 255), roundChannel((g + m) * 255), roundChannel((b + m) * 255)};
}

// Gives 1 inside the range and fades to 0 over feather degrees outside it. For 72..168 with
// feather 14, hue 175 lies 7 degrees out and gives 0.5. A start above the end means that the range
// passes through 0.
double hueRangeMask(double h, double start, double end, double feather) {
  double distance;
  if (start <= end) {
    if (h >= start && h <= end) return 1;
    distance = h < start ? start - h : h - end;
  } else {
    if (h >= start || h <= end) return 1;
    // Here h lies between end and start, so the nearer edge counts: for 335..22, hue 30 is 305
    // from one edge and 8 from the other, and 8 is used.
    double below = start - h, above = h - end;
    if (below <= 0) below = 360;
    if (above <= 0) above = 360;
    distance = std::min(below, above);
  }
  const double e = std::clamp(distance / feather, 0.0, 1.0);
  return 1 - smoothstep(e);
}

// The casts drop fractions: a 1010 by 1010 image gives 181, 828, 222 and 777. The recolouring
// treats all four edges as inside the box.
ProtectedBox protectedCentreBox(int width, int height) {
  return {static_cast<int>(0.18 * width), static_cast<int>(0.82 * width), static_cast<int>(0.22 * height),
          static_cast<int>(0.77 * height)};
}

void applyFloralHSLRecolor(RGBAImage& image, std::string_view primary, std::string_view secondary) {
  const RGB8 p = parseHexRGB(primary), s = parseHexRGB(secondary);
  const Targets t{rgbToHSL(p.r, p.g, p.b), rgbToHSL(s.r, s.g, s.b)};
  const ProtectedBox box = protectedCentreBox(image.width, image.height);
  // Rows are dealt out in turn, so that the busy top and bottom borders are shared by every band.
  const int stripes = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  // The bands divide remainders, not rows: with 4 stripes and 4 bands, band 1 takes rows 1, 5, 9
  // and so on. Each row belongs to exactly one band, so pixels need no lock.
  forEachBand(stripes, [&](int, int first, int end) {
    for (int y = 0; y < image.height; ++y) {
      if (y % stripes < first || y % stripes >= end) continue;
      const bool rowInBox = y >= box.top && y <= box.bottom;
      // Runs of one colour (the cream ground, flat petals) are frequent: repeat the last answer.
      uint8_t lastIn[3] = {0, 0, 0}, lastOut[3] = {0, 0, 0};
      bool haveLast = false;
      for (int x = 0; x < image.width; ++x) {
        if (rowInBox && x >= box.left && x <= box.right) {
          // The loop's own increment then continues just right of the box.
          x = box.right;
          continue;
        }
        uint8_t* px = image.at(x, y);
        if (haveLast && px[0] == lastIn[0] && px[1] == lastIn[1] && px[2] == lastIn[2]) {
          px[0] = lastOut[0], px[1] = lastOut[1], px[2] = lastOut[2];
          continue;
        }
        // Saved before the call because recolorPixel overwrites the pixel in place.
        lastIn[0] = px[0], lastIn[1] = px[1], lastIn[2] = px[2];
        recolorPixel(px[0], px[1], px[2], t);
        lastOut[0] = px[0], lastOut[1] = px[1], lastOut[2] = px[2];
        haveLast = true;
      }
    }
  });
}

// Maps corner pixels onto corner pixels and makes the result opaque. From width 3 to 5, rx is 0.5,
// so x = 3 reads at 1.5 and mixes columns 1 and 2 equally. An empty source yields an all-zero
// image.
RGBAImage scaleRGBABilinear(const RGBAImage& src, int width, int height) {
  RGBAImage out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  if (src.width <= 0 || src.height <= 0) return out;
  const double ry = height > 1 ? static_cast<double>(src.height - 1) / (height - 1) : 0;
  const double rx = width > 1 ? static_cast<double>(src.width - 1) / (width - 1) : 0;
  // Column positions are the same for every row, so they are worked out once.
  std::vector<int> x0s(width), x1s(width);
  std::vector<double> fxs(width);
  for (int x = 0; x < width; ++x) {
    const double sx = rx * x;
    x0s[x] = static_cast<int>(sx);
    // The last column has no right neighbour and uses itself instead.
    x1s[x] = std::min(x0s[x] + 1, src.width - 1);
    fxs[x] = sx - x0s[x];
  }
  for (int y = 0; y < height; ++y) {
    const double sy = ry * y;
    const int y0 = static_cast<int>(sy);
    const int y1 = std::min(y0 + 1, src.height - 1);
    const double fy = sy - y0;
    for (int x = 0; x < width; ++x) {
      const double fx = fxs[x];
      const uint8_t* a = src.at(x0s[x], y0);
      const uint8_t* b = src.at(x1s[x], y0);
      const uint8_t* c = src.at(x0s[x], y1);
      const uint8_t* d = src.at(x1s[x], y1);
      uint8_t* o = out.at(x, y);
      for (int k = 0; k < 3; ++k) {
        // The four weights add up to 1, so the value stays within 0..255 and adding 0.5 before the
        // cast rounds it.
        const double v = a[k] * (1 - fx) * (1 - fy) + b[k] * fx * (1 - fy) + c[k] * (1 - fx) * fy + d[k] * fx * fy;
        o[k] = static_cast<uint8_t>(v + 0.5);
      }
      o[3] = 255;
    }
  }
  return out;
}

// Every libpng error jumps back to the setjmp below, where the reader is freed and the stored
// message becomes the returned error.
Result<RGBAImage> decodePNG(std::span<const unsigned char> data) {
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return fail("not a png file");
  std::string error;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
  if (!png) return fail("png reader unavailable");
  png_infop info = png_create_info_struct(png);
  // These objects are created before setjmp because longjmp runs no destructors for objects
  // created after it.
  PngReadSource source{data};
  RGBAImage image;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return fail(error.empty() ? "png decode failed" : error);
  }
  png_set_read_fn(png, &source, readFromSpan);
  png_read_info(png, info);
  // Whatever the template's format, read it as 8-bit RGBA (16-bit samples keep their high byte).
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  // Has to follow the conversions above, so that the row size queried below describes the
  // converted format.
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  // The row pointers assume four bytes per pixel; a longer row would be written past its place in
  // the buffer.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(image.width) * 4) png_error(png, "unexpected row size");
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 4);
  rows.resize(image.height);
  // The pointers are taken after the resize, which may move the pixels.
  for (int y = 0; y < image.height; ++y) rows[y] = image.at(0, y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

Result<std::string> encodePNGFast(const RGBAImage& image) {
  if (image.width <= 0 || image.height <= 0) return fail("empty image");
  // Each band of rows is deflated on its own (level 1, the fastest) and the streams are joined the
  // way parallel gzip does: every band but the last ends on a byte boundary with a sync flush, and
  // the Adler-32 checksums of the bands are combined.
  struct Band {
    std::string deflated;
    uLong adler = 0;
    size_t rawLength = 0;
    bool ok = false;
  };
  // Three colour bytes per pixel plus one filter byte per row, so a width of 100 makes 301 bytes.
  // Alpha is not written.
  const size_t rowBytes = static_cast<size_t>(image.width) * 3 + 1;
  // Has to be at least the band limit in forEachBand. Each thread fills only its own entry.
  std::vector<Band> bands(4);
  forEachBand(image.height, [&](int b, int first, int end) {
    Band& band = bands[b];
    std::string raw(rowBytes * (end - first), '\0');
    for (int y = first; y < end; ++y) {
      char* row = raw.data() + rowBytes * (y - first);  // row[0]: filter type 0, none
      const uint8_t* src = image.at(0, y);
      for (int x = 0; x < image.width; ++x) {
        row[1 + x * 3] = static_cast<char>(src[x * 4]);
        row[2 + x * 3] = static_cast<char>(src[x * 4 + 1]);
        row[3 + x * 3] = static_cast<char>(src[x * 4 + 2]);
      }
    }
    band.rawLength = raw.size();
    band.adler = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(raw.data()), static_cast<uInt>(raw.size()));
    z_stream zs{};
    // Negative window bits give raw deflate without header or checksum, since the joined stream
    // carries a single one of each.
    if (deflateInit2(&zs, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    // The sync flush adds an empty stored block, for which the extra 16 bytes leave room.
    band.deflated.resize(deflateBound(&zs, static_cast<uLong>(raw.size())) + 16);
    zs.next_in = reinterpret_cast<Bytef*>(raw.data());
    zs.avail_in = static_cast<uInt>(raw.size());
    zs.next_out = reinterpret_cast<Bytef*>(band.deflated.data());
    zs.avail_out = static_cast<uInt>(band.deflated.size());
    // Decided by the end row, not the band number, because a low image may use fewer bands. Only
    // this band may finish the stream; a reader would stop at an earlier finish.
    const bool last = end == image.height;
    const int rc = deflate(&zs, last ? Z_FINISH : Z_SYNC_FLUSH);
    band.ok = last ? rc == Z_STREAM_END : rc == Z_OK && zs.avail_in == 0;
    band.deflated.resize(zs.total_out);
    deflateEnd(&zs);
  });
  std::string idat = {'\x78', '\x01'};  // zlib header: deflate, 32 KiB window, fastest
  uLong adler = adler32(0L, Z_NULL, 0);
  // Bands are joined in index order, which is row order; entries that were never used have length
  // 0.
  for (const Band& band : bands) {
    if (band.rawLength == 0) continue;
    if (!band.ok) return fail("deflate failed");
    idat += band.deflated;
    // Combining depends on the order and on the uncompressed length of the band being added.
    adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawLength));
  }
  appendBigEndian32(idat, static_cast<uint32_t>(adler));

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  appendBigEndian32(header, static_cast<uint32_t>(image.width));
  appendBigEndian32(header, static_cast<uint32_t>(image.height));
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter method, no interlace
  appendChunk(out, "IHDR", header);
  appendChunk(out, "IDAT", idat);
  appendChunk(out, "IEND", {});
  return out;
}

FloralBackground::FloralBackground(std::span<const unsigned char> templatePNG) : template_(templatePNG) {}

// Call with mu_ held. The template is decoded on first use, and the pointer stays usable after
// unlocking because baseImg_ is not written again once haveBase_ is set. A failure leaves
// haveBase_ false, so the next call tries again.
Result<const RGBAImage*> FloralBackground::ensureBaseLocked() {
  if (haveBase_) return &baseImg_;
  if (template_.empty()) return fail("read floral blank template: file does not exist");
  auto decoded = decodePNG(template_);
  if (!decoded) return wrapError("decode floral blank template", decoded.error());
  baseImg_ = scaleRGBABilinear(*decoded, kFloralWidth, kFloralHeight);
  haveBase_ = true;
  return &baseImg_;
}

Result<std::string> FloralBackground::RenderPNG(std::string_view primary, std::string_view secondary, bool original) {
  const std::string p = normalizeHexColor(primary, kFloralDefaultPrimary);
  const std::string s = normalizeHexColor(secondary, kFloralDefaultSecondary);
  // The original picture ignores the colours, so all such requests share one key.
  const std::string key = original ? "ORIG" : p + "|" + s;
  const RGBAImage* base = nullptr;
  {
    std::lock_guard lock(mu_);
    if (key == lastKey_ && !lastPNG_.empty()) return lastPNG_;
    auto b = ensureBaseLocked();
    if (!b) return std::unexpected(b.error());
    base = *b;
  }
  // Rendering runs without the lock, so other callers can still get the cached picture. Two
  // callers missing at once both render, and the later one to finish stays in the cache.
  renders_.fetch_add(1);
  // Recolouring works in place, and the shared base must stay unchanged for later renders.
  RGBAImage copy = *base;
  if (!original) applyFloralHSLRecolor(copy, p, s);
  auto png = encodePNGFast(copy);
  if (!png) return wrapError("encode floral background png", png.error());
  std::lock_guard lock(mu_);
  // Reached only after a successful encode, so a failed render leaves the previous entry in place.
  lastKey_ = key;
  lastPNG_ = *png;
  return png;
}

}  // namespace vc::boothtv
