// Fits the page to the browser window. Three arrangements: wide (the face beside the tools in two
// columns, nothing to scroll), medium (the face beside one column of tools, the page scrolls) and
// narrow (a phone held upright: the face above, the tools in tabs below it). The face is zoomed
// so that one LCD pixel is a whole number of device pixels: the LCD then fills its panel exactly
// instead of leaving a border where a fractional block was rounded down.

const FACE = 310;           // the face's own size, in its coordinates
const LCD_BLOCKS_A_FACE = FACE / 2;  // the face holds the LCD at 2 layout pixels a block
const NARROW_BELOW = 700;
const WIDE_FROM = { width: 1100, height: 560 };
// Where the tools take larger type and the communication window more lines.
const LARGE_FROM = { width: 1600, height: 900 };
const TOOLS_WIDE = 2 * 300 + 12;    // two tool columns at their narrowest, and the gap between
const TOOLS_MEDIUM = 340;
// Under the face: the strip and its offers, the timeline, and the gaps between them.
const UNDER_FACE = 64 + 48 + 2 * 8;
const UNDER_FACE_NARROW = 56 + 48 + 2 * 4;
// On a phone the tabs keep at least this much room for their content.
const TABS_NARROW = 40 + 200;

export function arrangement(width, height) {
  if (width < NARROW_BELOW) {
    return 'narrow';
  }
  return width >= WIDE_FROM.width && height >= WIDE_FROM.height ? 'wide' : 'medium';
}

// The face's zoom for a room of `width` x `height` layout pixels at `ratio` device pixels each:
// the largest whose LCD block (2 x zoom x ratio) is whole and whose face fits, at least one
// device pixel a block.
export function faceZoom(width, height, ratio) {
  const room = Math.min(width, height);
  const block = Math.max(1, Math.floor((room * ratio) / LCD_BLOCKS_A_FACE + 1e-9));
  return block / (2 * ratio);
}

// The room for the face in `arrangement`, from the window's size and what stands around it.
function faceRoom(kind, width, height, chrome) {
  const h = height - chrome;
  if (kind === 'narrow') {
    return [width - 16, h - UNDER_FACE_NARROW - TABS_NARROW];
  }
  const tools = kind === 'wide' ? TOOLS_WIDE : TOOLS_MEDIUM;
  return [width - 2 * 16 - 16 - tools, h - 2 * 12 - UNDER_FACE];
}

// Calls onScale(device pixels a face pixel) whenever the zoom or the screen's ratio changes, and
// onArrange(kind) when the arrangement changes.
export function fitToWindow(stage, onScale, onArrange = () => {}) {
  const face = stage.querySelector('.face');
  const topbar = document.querySelector('.topbar');
  const statusbar = document.querySelector('.statusbar');
  let ratioQuery = null;
  let kindBefore = '';
  const apply = () => {
    const width = document.documentElement.clientWidth || window.innerWidth;
    const height = window.innerHeight;
    const kind = arrangement(width, height);
    for (const name of ['wide', 'medium', 'narrow']) {
      document.body.classList.toggle(name, name === kind);
    }
    document.body.classList.toggle('large', width >= LARGE_FROM.width && height >= LARGE_FROM.height);
    const chrome = topbar.offsetHeight + statusbar.offsetHeight;
    const [roomWidth, roomHeight] = faceRoom(kind, width, height, chrome);
    const zoom = faceZoom(roomWidth, roomHeight, window.devicePixelRatio);
    face.style.zoom = String(zoom);
    document.documentElement.style.setProperty('--face-size', `${FACE * zoom}px`);
    onScale(zoom * window.devicePixelRatio);
    if (kind !== kindBefore) {
      kindBefore = kind;
      onArrange(kind);
    }
    // A move to a screen of another pixel ratio changes no size: ask for it by name.
    ratioQuery?.removeEventListener('change', apply);
    ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
    ratioQuery.addEventListener('change', apply);
  };
  window.addEventListener('resize', apply);
  apply();
}

// The tools' tabs on a phone: one panel shows at a time; on a wider screen every panel shows and
// the tabs are gone. Each tab is reached with Tab: the arrow keys stay the knob's everywhere.
export class ToolTabs {
  constructor(tablist, panels) {
    this.tabs = [...tablist.querySelectorAll('[role="tab"]')];
    this.panels = panels;
    this.tabbed = false;
    for (const tab of this.tabs) {
      tab.addEventListener('click', () => this.select(tab));
    }
  }

  panelOf(tab) {
    return document.getElementById(tab.getAttribute('aria-controls'));
  }

  // Tabs on a phone, all panels on a wider screen.
  setTabbed(tabbed) {
    this.tabbed = tabbed;
    for (const tab of this.tabs) {
      const panel = this.panelOf(tab);
      if (tabbed) {
        panel.setAttribute('role', 'tabpanel');
        panel.setAttribute('aria-labelledby', tab.id);
      } else {
        panel.removeAttribute('role');
        panel.removeAttribute('aria-labelledby');
      }
    }
    this.select(this.tabs.find((tab) => tab.getAttribute('aria-selected') === 'true') ?? this.tabs[0]);
  }

  select(chosen) {
    for (const tab of this.tabs) {
      const selected = tab === chosen;
      tab.setAttribute('aria-selected', String(selected));
      this.panelOf(tab).classList.toggle('active', selected || !this.tabbed);
    }
  }

  // Shows the tab whose panel holds `element`, on a phone.
  reveal(element) {
    const tab = this.tabs.find((t) => this.panelOf(t).contains(element));
    if (this.tabbed && tab !== undefined) {
      this.select(tab);
    }
  }
}
