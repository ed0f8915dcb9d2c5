// Pictures for the screenshot tests: known ones to show, shots to decode.
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import jpeg from 'jpeg-js';

// A picture given by a function of the pixel, (x, y) => [r, g, b].
export function makePicture(width, height, colour) {
  return { width, height, colour };
}

// The picture as the raw BGRA file that the painter shows; remove() deletes it.
export function writeRawPicture(picture) {
  const folder = mkdtempSync(join(tmpdir(), 'morvik-mcp-picture-'));
  const path = join(folder, 'picture.bgra');
  const bytes = Buffer.alloc(picture.width * picture.height * 4);
  for (let y = 0; y < picture.height; y += 1) {
    for (let x = 0; x < picture.width; x += 1) {
      const [r, g, b] = picture.colour(x, y);
      const at = (y * picture.width + x) * 4;
      bytes[at] = b;
      bytes[at + 1] = g;
      bytes[at + 2] = r;
    }
  }
  writeFileSync(path, bytes);
  return { path, remove: () => rmSync(folder, { recursive: true, force: true }) };
}

// The image part of a tool result, decoded: { width, height, pixel(x, y) }.
export function decodedImage(result) {
  const part = result.content.find((item) => item.type === 'image');
  if (!part) throw new Error(`no image in ${JSON.stringify(result).slice(0, 300)}`);
  if (part.mimeType !== 'image/jpeg') throw new Error(`image of type ${part.mimeType}`);
  const image = jpeg.decode(Buffer.from(part.data, 'base64'), { useTArray: true, formatAsRGBA: true });
  return {
    width: image.width,
    height: image.height,
    pixel(x, y) {
      const at = (y * image.width + x) * 4;
      return [image.data[at], image.data[at + 1], image.data[at + 2]];
    },
  };
}

// The text parts of a tool result, joined by line breaks.
export function textOf(result) {
  return result.content.filter((item) => item.type === 'text').map((item) => item.text).join('\n');
}

export function near([r, g, b], [er, eg, eb], tolerance = 40) {
  return Math.abs(r - er) <= tolerance && Math.abs(g - eg) <= tolerance && Math.abs(b - eb) <= tolerance;
}
