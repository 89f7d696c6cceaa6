// Fits the page to the browser window: the desktop arrangement zoomed whole (every control, the
// font, the LCD together), or, on a screen held upright and narrow, one column with the face
// above and the controls below, zoomed to the screen's width.

const WIDE = { width: 621, height: 476 };
const NARROW_COLUMN = 320;
// Upright and too narrow for the wide arrangement at three quarters of its size.
const NARROW_BELOW = WIDE.width * 0.75;

export function isNarrow(width, height) {
  return height > width && width < NARROW_BELOW;
}

// Calls onScale(device pixels a layout pixel) whenever the zoom or the screen's ratio changes.
export function fitToWindow(stage, onScale) {
  let ratioQuery = null;
  const apply = () => {
    const width = document.documentElement.clientWidth || window.innerWidth;
    const height = window.innerHeight;
    const narrow = isNarrow(width, height);
    stage.classList.toggle('narrow', narrow);
    document.body.classList.toggle('narrow', narrow);
    const zoom = narrow ? width / NARROW_COLUMN : Math.min(width / WIDE.width, height / WIDE.height);
    stage.style.zoom = String(zoom);
    onScale(zoom * window.devicePixelRatio);
    // A move to a screen of another pixel ratio changes no size: ask for it by name.
    ratioQuery?.removeEventListener('change', apply);
    ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    ratioQuery.addEventListener('change', apply);
  };
  window.addEventListener('resize', apply);
  apply();
}
