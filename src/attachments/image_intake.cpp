/*
 * Recognises an upload by its leading bytes and answers PNG bytes for it. A PNG comes back
 * unchanged after a header check, while WebP goes through libwebp and the other accepted formats
 * through stb_image. Both decoding paths check the declared size before the pixels are decoded and
 * fill a Pixels, which encode_png then writes.
 */
#include "attachments/image_intake.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <webp/decode.h>

#include <cstring>
#include <memory>

namespace korvane {
namespace {

enum class Format { Png, Jpeg, Gif, WebP, Bmp, Other };

bool starts_with(std::string_view body, std::string_view signature) { return body.substr(0, signature.size()) == signature; }

Format recognise(std::string_view body) {
  if (starts_with(body, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (starts_with(body, "\xFF\xD8\xFF")) return Format::Jpeg;
  if (starts_with(body, "GIF87a") || starts_with(body, "GIF89a")) return Format::Gif;
  if (starts_with(body, "BM")) return Format::Bmp;
  // Bytes 4 to 7 hold the RIFF size and are not compared. The length test comes first because
  // substr(8) throws on a body shorter than 8 bytes.
  if (body.size() >= 12 && starts_with(body, "RIFF") && body.substr(8, 4) == "WEBP") return Format::WebP;
  return Format::Other;
}

const stbi_uc* bytes_of(std::string_view body) { return reinterpret_cast<const stbi_uc*>(body.data()); }

bool fits(std::size_t width, std::size_t height, std::size_t channels) {
  // Dividing the limit avoids overflow in width * height * channels, and the zero test on height
  // guards the division. With height 10000 and 4 channels, 536870912 / 10000 / 4 allows a width up
  // to 13421. The channel count must not be 0.
  return width > 0 && height > 0 && width <= kMaxDecodedBytes / height / channels;
}

Failure unreadable() { return Failure{"conteúdo não é uma imagem válida"}; }

struct Pixels {
  // The deleter is free, so only malloc'd memory may go in here.
  std::unique_ptr<unsigned char, void (*)(void*)> data{nullptr, free};
  int width = 0, height = 0, channels = 0;
};

void collect(void* context, void* data, int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); }

Result<std::string> encode_png(const Pixels& pixels) {
  std::string png;
  // Rows are packed without padding, so the stride is width * channels, which the earlier fits
  // check keeps within an int.
  if (!stbi_write_png_to_func(collect, &png, pixels.width, pixels.height, pixels.channels, pixels.data.get(),
                              pixels.width * pixels.channels))
    return unreadable();
  return png;
}

Result<Pixels> decode_with_stb(std::string_view body) {
  Pixels pixels;
  const int length = static_cast<int>(body.size());
  // stb takes an int length, so the size test must come before length is used.
  if (body.size() > static_cast<std::size_t>(INT32_MAX) ||
      !stbi_info_from_memory(bytes_of(body), length, &pixels.width, &pixels.height, &pixels.channels) ||
      !fits(pixels.width, pixels.height, pixels.channels))
    return unreadable();
  int width = 0, height = 0, channels = 0;
  // The final 0 asks for the image's own channel count, returned in channels.
  pixels.data.reset(stbi_load_from_memory(bytes_of(body), length, &width, &height, &channels, 0));
  // The decoded size must equal the one that fits accepted from the header.
  if (!pixels.data || width != pixels.width || height != pixels.height) return unreadable();
  pixels.channels = channels;
  return pixels;
}

Result<Pixels> decode_webp(std::string_view body) {
  WebPBitstreamFeatures features;
  const auto* data = reinterpret_cast<const uint8_t*>(body.data());
  if (WebPGetFeatures(data, body.size(), &features) != VP8_STATUS_OK) return unreadable();
  Pixels pixels;
  pixels.width = features.width;
  pixels.height = features.height;
  pixels.channels = features.has_alpha ? 4 : 3;
  if (!fits(pixels.width, pixels.height, pixels.channels)) return unreadable();
  int width = 0, height = 0;
  uint8_t* decoded = features.has_alpha ? WebPDecodeRGBA(data, body.size(), &width, &height)
                                        : WebPDecodeRGB(data, body.size(), &width, &height);
  if (decoded == nullptr) return unreadable();
  // Copied into malloc'd memory so that one deleter serves both decoders.
  const std::size_t size = static_cast<std::size_t>(width) * height * pixels.channels;
  pixels.data.reset(static_cast<unsigned char*>(malloc(size)));
  if (pixels.data) std::memcpy(pixels.data.get(), decoded, size);
  // Freed before the null test, so a failed malloc does not leak the decoded image.
  WebPFree(decoded);
  if (!pixels.data) return unreadable();
  return pixels;
}

}  // namespace

Result<std::string> png_from_upload(std::string_view body) {
  const Format format = recognise(body);
  if (format == Format::Other) return unreadable();
  if (format == Format::Png) {
    int width = 0, height = 0, channels = 0;
    // Reads only the header; the pixel data is not decoded here.
    if (body.size() > static_cast<std::size_t>(INT32_MAX) ||
        !stbi_info_from_memory(bytes_of(body), static_cast<int>(body.size()), &width, &height, &channels))
      return unreadable();
    return std::string(body);
  }
  auto pixels = format == Format::WebP ? decode_webp(body) : decode_with_stb(body);
  if (!pixels) return pixels.failure();
  return encode_png(*pixels);
}

}  // namespace korvane
