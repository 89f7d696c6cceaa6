// The installer's bench, as the window's Sensors dialog: the three inputs in units, each set when
// it is entered (Enter, the box's arrows, leaving it) and turned by the core's sensor model into
// the count shown beside it; while a replay or a profile drives the inputs the boxes follow them,
// read-only. It also runs a check-point profile and stops it. The vertical speed reads against the
// instrument's VSI zero, "not zeroed" until one is captured; "Zero VSI at rest" and "Forget
// instrument memory" are buttons here.

const CHANNELS = ['altitude', 'vsi', 'oat'];

export class Bench {
  // `elements`: the dialog and its opener; `send` posts to the worker; `onProfileMessage(text)`
  // also shows a refused profile in the strip.
  constructor(elements, send, onProfileMessage, memoryActions) {
    const $ = (selector) => elements.dialog.querySelector(selector);
    this.dialog = elements.dialog;
    this.opener = elements.opener;
    this.send = send;
    this.onProfileMessage = onProfileMessage;
    this.rows = CHANNELS.map((channel) => ({
      channel,
      box: $(`.set-value.${channel}`),
      unit: $(`.set-unit.${channel}`),
      count: $(`.set-count.${channel}`),
      typedCount: null,  // the count a value typed here became, while the input stands there
      held: false,
    }));
    this.driver = $('.bench-driver');
    this.profileStatus = $('.profile-status');
    this.profileStop = $('.profile-stop');
    this.profileFile = $('.profile-file');
    this.inputs = null;
    this.played = null;
    this.profileMessage = '';
    this.vsiZeroed = false;

    $('.zero-vsi').addEventListener('click', () => memoryActions.zeroVsi());
    $('.forget-memory').addEventListener('click', () => memoryActions.forget());
    this.opener.addEventListener('click', () => this.show(this.dialog.hidden));
    this.dialog.addEventListener('keydown', (event) => this.keepFocus(event));
    this.focusBefore = null;
    $('.bench-close').addEventListener('click', () => this.show(false));
    for (const row of this.rows) {
      row.box.addEventListener('change', () => this.setFromBox(row));
      row.unit?.addEventListener('change', () => this.showRow(row, true));
    }
    $('.profile-choose').addEventListener('click', () => this.profileFile.click());
    this.profileFile.addEventListener('change', () => {
      if (this.profileFile.files.length === 1) {
        this.runProfile(this.profileFile.files[0]);
      }
      this.profileFile.value = '';
    });
    this.profileStop.addEventListener('click', () => this.send({ type: 'profile-stop' }));
    this.render();
  }

  // A modal dialog: open, it takes the focus and keeps Tab within it, Escape closes it, and closed
  // it gives the focus back to where it was.
  show(open) {
    if (open === !this.dialog.hidden) {
      return;
    }
    this.dialog.hidden = !open;
    this.opener.setAttribute('aria-expanded', String(open));
    if (open) {
      this.focusBefore = document.activeElement;
      this.render();
      this.focusables()[0]?.focus();
      return;
    }
    const before = this.focusBefore;
    const back = before instanceof HTMLElement && before.isConnected && before !== document.body ? before : this.opener;
    this.focusBefore = null;
    back.focus();
  }

  focusables() {
    return [...this.dialog.querySelectorAll('input, select, button')].filter(
      (element) => !element.disabled && !element.hidden && element.type !== 'file' && element.getClientRects().length > 0);
  }

  keepFocus(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      this.show(false);
      return;
    }
    if (event.key !== 'Tab') {
      return;
    }
    const all = this.focusables();
    const first = all[0];
    const last = all[all.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  }

  unitOf(row) {
    return row.unit ? row.unit.value : 'fpm';
  }

  setFromBox(row) {
    if (row.box.readOnly || row.box.value === '' || !Number.isFinite(row.box.valueAsNumber)) {
      return;
    }
    this.send({ type: 'set', value: row.box.valueAsNumber, unit: this.unitOf(row) });
  }

  // The worker reads the file, unless the core refuses it unread by its size.
  runProfile(file) {
    this.send({ type: 'profile', file });
  }

  profileFailed(message) {
    this.profileMessage = message;
    this.onProfileMessage(message);
    this.render();
  }

  // The worker's answer to a set point: the count it became, and why it is held if it is.
  setPointMade(answer) {
    if (!answer.ok) {
      return;
    }
    const row = this.rows[answer.channel];
    if (row === undefined) {
      return;
    }
    row.typedCount = answer.count;
    row.held = answer.held;
    row.count.title = answer.message;
    this.showCount(row, answer.count);
  }

  // The inputs as they stand, in counts and in units as the core writes them ({counts, units: {ft,
  // m, ...}}, '' where there is no number); what plays (or null).
  update(inputs, played) {
    if (inputs !== null) {
      this.inputs = inputs;
    }
    if (played !== undefined) {
      this.played = played;
    }
    if (this.played?.kind === 'profile') {
      this.profileMessage = '';
    }
    this.render();
  }

  // Whether the instrument holds a VSI zero.
  setZeroed(zeroed) {
    this.vsiZeroed = zeroed;
    this.render();
  }

  driven() {
    return this.played !== null;
  }

  render() {
    const driven = this.driven();
    this.rows.forEach((row, i) => {
      row.box.readOnly = driven;
      const count = this.inputs?.counts[i];
      // A slider moved, or a source set the input since: the typed value is no longer it.
      if (driven || count !== row.typedCount) {
        row.typedCount = null;
        row.held = driven ? this.played.held[i] : false;
        row.count.title = '';
      }
      if (row.typedCount === null) {
        this.showRow(row, false);
      }
      if (count !== undefined) {
        this.showCount(row, count);
      }
    });
    this.driver.textContent = driven ? `Following the ${this.played.kind} (read-only)` : 'Set here or with the sliders';

    const profile = this.played?.kind === 'profile';
    this.profileStop.disabled = !profile;
    const text = profile ? this.played.text : this.profileMessage || 'No profile runs';
    if (this.profileStatus.textContent !== text) {
      this.profileStatus.textContent = text;
    }
    this.profileStatus.classList.toggle('error', !profile && this.profileMessage !== '');
  }

  // The input in the row's unit; never under the user's hands while typing, unless it is driven.
  showRow(row, unitChanged) {
    // No zero to read a vertical speed against: no number either.
    const unzeroed = row.channel === 'vsi' && !this.vsiZeroed;
    row.box.placeholder = unzeroed ? 'not zeroed' : '';
    if (this.inputs === null || (document.activeElement === row.box && !this.driven() && !unitChanged)) {
      return;
    }
    // The worker gives each input in every unit, converted and written with its places by the core.
    const text = this.inputs.units[this.unitOf(row)];
    row.box.value = text !== undefined && !unzeroed ? text : '';
  }

  showCount(row, count) {
    const text = row.held ? `count ${count}, held` : `count ${count}`;
    if (row.count.textContent !== text) {
      row.count.textContent = text;
    }
    row.count.classList.toggle('held', row.held);
  }
}
