// The LCD picture: the 114 x 64 frame drawn as exact blocks. The canvas's own resolution is a
// whole multiple of 114 x 64, one block per LCD pixel of `block` device pixels a side (2 x the
// zoom x the screen's pixel ratio, rounded, as the window does, but never more than the LCD's
// box holds), and the canvas is shown at exactly that many device pixels, never smoothed: sharp
// at any zoom and pixel ratio. A picture smaller than the box sits in its middle.

export const LCD_WIDTH = 114;
export const LCD_HEIGHT = 64;
export const LCD_FRAME_BYTES = LCD_WIDTH * 8;  // 912: eight pages of 114 columns

// Layout pixels a side of one LCD pixel: the window shows the LCD at twice its size, in a box
// of 229 x 133 (lcd_picture.h).
const LAYOUT_BLOCK = 2;
const BOX_WIDTH = 229;
const DARK = [0, 0, 0];
const GROUND = [244, 247, 252];  // the LCD's light colour, as the window's

// Page-major as the firmware keeps it: byte 114 * page + x holds column x, rows 8 * page ..
// 8 * page + 7, bit 0 on top.
export function framePixel(bytes, x, y) {
  return (bytes[LCD_WIDTH * (y >> 3) + x] & (1 << (y & 7))) !== 0;
}

export class LcdView {
  constructor(canvas, picture) {
    this.canvas = canvas;
    this.picture = picture;  // the box behind the canvas: the LCD's ground once there is a frame
    this.frame = null;
    this.block = 0;
    this.onePixel = document.createElement('canvas');
    this.onePixel.width = LCD_WIDTH;
    this.onePixel.height = LCD_HEIGHT;
    this.image = new ImageData(LCD_WIDTH, LCD_HEIGHT);
    this.drawn = 0;  // frames drawn, for the page's first-frame mark
  }

  // `deviceScale`: device pixels a layout pixel (the page's zoom x the screen's pixel ratio).
  setScale(deviceScale) {
    let block = Math.max(1, Math.round(LAYOUT_BLOCK * deviceScale));
    if (block > 1 && LCD_WIDTH * block > BOX_WIDTH * deviceScale) {
      --block;
    }
    if (block !== this.block) {
      this.block = block;
      this.canvas.width = LCD_WIDTH * block;
      this.canvas.height = LCD_HEIGHT * block;
      this.paint();
    }
    const width = (LCD_WIDTH * block) / deviceScale;
    const height = (LCD_HEIGHT * block) / deviceScale;
    this.canvas.style.width = `${width}px`;
    this.canvas.style.height = `${height}px`;
    this.canvas.style.left = `${Math.max(0, (LCD_WIDTH * LAYOUT_BLOCK - width) / 2)}px`;
    this.canvas.style.top = `${Math.max(0, (LCD_HEIGHT * LAYOUT_BLOCK - height) / 2)}px`;
  }

  present(bytes) {
    this.frame = bytes;
    this.picture.classList.add('shown');
    this.paint();
    if (this.drawn++ === 0) {
      performance.mark('zr50-first-lcd');
    }
  }

  paint() {
    if (this.frame === null || this.block === 0) {
      return;
    }
    const data = this.image.data;
    for (let y = 0; y < LCD_HEIGHT; ++y) {
      for (let x = 0; x < LCD_WIDTH; ++x) {
        const colour = framePixel(this.frame, x, y) ? DARK : GROUND;
        const i = 4 * (y * LCD_WIDTH + x);
        data[i] = colour[0];
        data[i + 1] = colour[1];
        data[i + 2] = colour[2];
        data[i + 3] = 255;
      }
    }
    this.onePixel.getContext('2d').putImageData(this.image, 0, 0);
    const context = this.canvas.getContext('2d');
    context.imageSmoothingEnabled = false;
    // A whole multiple with smoothing off: every LCD pixel becomes one solid block.
    context.drawImage(this.onePixel, 0, 0, this.canvas.width, this.canvas.height);
  }
}
