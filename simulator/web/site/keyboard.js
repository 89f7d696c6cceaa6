// The one table that ties the keyboard to the instrument's keys, as the desktop window has it:
// the key handling and the tooltips of the key areas and knob buttons both read it, so a shortcut
// shown in a tooltip is always the one that works.

export const KEY_BINDINGS = [
  { key: 'f1', help: 'F1 key (up arrow)', repeats: false, keys: ['F1'], names: ['F1'] },
  { key: 'centre', help: 'Centre button', repeats: false, keys: ['Enter', ' '], names: ['Enter', 'Space'] },
  { key: 'f2', help: 'F2 key (down arrow)', repeats: false, keys: ['F2'], names: ['F2'] },
  {
    key: 'cw', help: 'Turns the knob one step clockwise; so does the mouse wheel turned up over the face',
    // Held keys repeat only for the knob: a repeated F1, F2 or centre would act twice on a menu.
    repeats: true, keys: ['ArrowRight', '+'], names: ['Right arrow', '+'],
  },
  {
    key: 'ccw', help: 'Turns the knob one step anticlockwise; so does the mouse wheel turned down over the face',
    repeats: true, keys: ['ArrowLeft', '-'], names: ['Left arrow', '-'],
  },
];

// One notch of a mouse wheel, in eighths of a degree, as the desktop counts it.
export const WHEEL_STEP = 120;

export function bindingForKey(eventKey) {
  return KEY_BINDINGS.find((binding) => binding.keys.includes(eventKey)) ?? null;
}

// "F1 key (up arrow). Keyboard: F1" and the like.
export function keyTooltip(key) {
  const binding = KEY_BINDINGS.find((b) => b.key === key);
  return binding ? `${binding.help}. Keyboard: ${binding.names.join(' or ')}` : '';
}

// Controls that keep their own keys: a list box's arrows, a number or text box's keys, and Enter or Space
// on a control the keyboard focused (Tab), which is how a keyboard user presses it. A mouse click never focuses a
// control here (see page.js), so Enter and Space stay the centre button's, as in the window.
function keepsKey(target, eventKey) {
  if (!(target instanceof Element)) {
    return false;
  }
  // A list box, and a control that keeps its own keys (the timeline's handle steps through time).
  if (target.matches('select, input[type="file"], [data-keeps-keys]')) {
    return true;
  }
  // A number or text box keeps the keys it is typed with (sign, arrows, Enter, Space, a host's
  // hyphen); F1 and F2 type nothing there and stay the instrument's.
  if (target.matches('input[type="number"], input[type="text"]')) {
    return eventKey !== 'F1' && eventKey !== 'F2';
  }
  return (eventKey === 'Enter' || eventKey === ' ') && target.matches('button, input[type="checkbox"]');
}

// Calls press(key) for every keyboard key bound to an instrument key, wherever the focus is
// (a focused slider must not take the arrow keys first).
export function bindKeyboard(target, press) {
  target.addEventListener('keydown', (event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    const binding = bindingForKey(event.key);
    if (binding === null || keepsKey(event.target, event.key)) {
      return;
    }
    event.preventDefault();
    event.stopPropagation();
    if (!event.repeat || binding.repeats) {
      press(binding.key);
    }
  }, { capture: true });
}

// Wheel deltas are summed and every full notch turns the knob one step: trackpads send many small
// deltas, a mouse one notch at a time. Up turns clockwise.
export function bindWheel(area, press) {
  let sum = 0;
  area.addEventListener('wheel', (event) => {
    event.preventDefault();
    sum += wheelNotchDelta(event);
    while (sum >= WHEEL_STEP) {
      sum -= WHEEL_STEP;
      press('cw');
    }
    while (sum <= -WHEEL_STEP) {
      sum += WHEEL_STEP;
      press('ccw');
    }
  }, { passive: false });
}

// The wheel's turn in eighths of a degree, up positive. Browsers give it in pixels (100 a notch
// in Chromium and Edge), lines (3 a notch in Firefox) or pages. Not wheelDeltaY: Chromium puts
// a whole notch there for a wheel event of any size.
function wheelNotchDelta(event) {
  const perUnit = event.deltaMode === WheelEvent.DOM_DELTA_LINE ? WHEEL_STEP / 3
    : event.deltaMode === WheelEvent.DOM_DELTA_PAGE ? WHEEL_STEP : WHEEL_STEP / 100;
  return -event.deltaY * perUnit;
}
