// The sentences to a real receiver through Web Serial (Chromium and Edge on a desktop): the port
// is asked for only from a click, one writer is held for the port's life, and a cycle's sentences
// go out whole or not at all. While the port has not taken the last write yet (writer.desiredSize
// 0) the new ones are dropped and counted: the line never holds up the instrument nor grows a
// queue. An unplugged adapter (its disconnect event, or a write that fails) stops the sending
// with a message; the port can then be chosen again. The line settings offered, their defaults and
// the line's name in the status ("9600,8N1") are the core's, as the window has them.

// The core's parity letters in Web Serial's words, with the names the lists show.
const PARITIES = { N: ['none', 'None'], E: ['even', 'Even'], O: ['odd', 'Odd'] };

// One byte a char, as the worker decodes the sentences.
function sentenceBytes(sentences) {
  let length = 0;
  for (const s of sentences) {
    length += s.length;
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const s of sentences) {
    for (let i = 0; i < s.length; ++i) {
      bytes[at++] = s.charCodeAt(i) & 0xff;
    }
  }
  return bytes;
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? '' : 's'}`;
}

export class SerialOut {
  // `controls`: connect and disconnect buttons, the four line setting lists and the status line.
  // `onLive(live)`: whether sentences should come every cycle rather than in batches.
  // `nameLine(settings)`: a promise of the core's {text, message} for a line: its name, or why it
  // cannot be had.
  constructor(controls, onLive, nameLine) {
    this.c = controls;
    this.onLive = onLive;
    this.nameLine = nameLine;
    this.offered = false;
    this.lineName = '';
    this.port = null;
    this.writer = null;
    this.sent = 0;
    this.dropped = 0;
    this.available = typeof navigator.serial === 'object' && navigator.serial !== null &&
      typeof navigator.serial.requestPort === 'function';
    this.onDisconnect = () => this.lost('the adapter was unplugged');
    this.c.connect.addEventListener('click', () => this.connect());
    this.c.disconnect.addEventListener('click', () => this.close('Receiver disconnected.'));
    if (!this.available) {
      this.c.connect.disabled = true;
      this.c.connect.title = 'This browser has no Web Serial';
      for (const list of this.lineLists()) {
        list.disabled = true;
      }
      this.say('No receiver: this browser has no Web Serial (Chromium or Edge on a desktop have it).');
    }
  }

  lineLists() {
    return [this.c.baud, this.c.dataBits, this.c.parity, this.c.stopBits];
  }

  // The core's lists of line settings and its default line ({baudRates, dataBits, parities,
  // stopBits, default}), as the module describes them.
  offer(line) {
    const options = (list, chosen, word = String, label = String) => list.map((value) => {
      const option = new Option(label(value), word(value));
      option.selected = value === chosen;
      return option;
    });
    this.c.baud.replaceChildren(...options(line.baudRates, line.default.baudRate));
    this.c.dataBits.replaceChildren(...options(line.dataBits, line.default.dataBits));
    this.c.parity.replaceChildren(...options(line.parities, line.default.parity, (p) => PARITIES[p][0],
      (p) => PARITIES[p][1]));
    this.c.stopBits.replaceChildren(...options(line.stopBits, line.default.stopBits));
    this.offered = true;
  }

  // The chosen line in Web Serial's form.
  lineSettings() {
    return {
      baudRate: Number(this.c.baud.value),
      dataBits: Number(this.c.dataBits.value),
      parity: this.c.parity.value,
      stopBits: Number(this.c.stopBits.value),
      flowControl: 'none',
    };
  }

  // The line as the core takes it: its parity as a letter.
  coreLine(settings) {
    const parity = Object.keys(PARITIES).find((letter) => PARITIES[letter][0] === settings.parity) ?? '';
    return { baudRate: settings.baudRate, dataBits: settings.dataBits, parity, stopBits: settings.stopBits };
  }

  say(text, error = false) {
    this.c.status.textContent = text;
    this.c.status.classList.toggle('error', error);
  }

  showCounts() {
    let text = `Sending to the receiver at ${this.lineName}: ${plural(this.sent, 'sentence')} sent`;
    if (this.dropped > 0) {
      text += `, ${this.dropped} dropped while the port was busy`;
    }
    this.say(`${text}.`);
  }

  // Called from the button's click: requestPort needs the click's user activation.
  async connect() {
    if (!this.available || !this.offered || this.port !== null) {
      return;
    }
    let port;
    try {
      port = await navigator.serial.requestPort();
    } catch (error) {
      this.say(`No receiver chosen${error && error.message ? `: ${error.message}` : ''}.`);
      return;
    }
    const settings = this.lineSettings();
    const named = await this.nameLine(this.coreLine(settings));
    if (named.message !== '') {
      this.say(`Cannot open the receiver's port: ${named.message}`, true);
      return;
    }
    try {
      await port.open(settings);
    } catch (error) {
      this.say(`Cannot open the receiver's port: ${error.message}`, true);
      return;
    }
    this.port = port;
    this.lineName = named.text;
    this.writer = port.writable.getWriter();
    this.sent = 0;
    this.dropped = 0;
    port.addEventListener('disconnect', this.onDisconnect);
    this.setConnected(true);
    this.showCounts();
  }

  setConnected(connected) {
    this.c.connect.hidden = connected;
    this.c.disconnect.hidden = !connected;
    for (const list of this.lineLists()) {
      list.disabled = connected;
    }
    this.onLive(connected);
  }

  // One batch of sentences (one cycle's, or a few at a faster speed), whole or not at all.
  send(sentences) {
    if (this.writer === null || sentences.length === 0) {
      return;
    }
    const room = this.writer.desiredSize;
    if (room === null || room <= 0) {
      this.dropped += sentences.length;
      this.showCounts();
      return;
    }
    const writer = this.writer;
    writer.write(sentenceBytes(sentences)).then(() => {
      if (this.writer === writer) {
        this.sent += sentences.length;
        this.showCounts();
      }
    }, (error) => {
      if (this.writer === writer) {
        this.lost(`a write failed (${error && error.message ? error.message : error})`);
      }
    });
  }

  lost(why) {
    const { port, writer } = this.forget();
    this.say(`The receiver is lost: ${why}. No more sentences are sent; Connect receiver... to choose it again.`, true);
    try {
      writer?.releaseLock();
    } catch {
      // nothing left to release
    }
    Promise.resolve().then(() => port?.close()).catch(() => {});
  }

  async close(message) {
    const { port, writer } = this.forget();
    this.say(message);
    try {
      await writer?.close();
      await port?.close();
    } catch {
      // already gone
    }
  }

  // Stops sending at once; returns the port and writer to let go of.
  forget() {
    const { port, writer } = this;
    port?.removeEventListener('disconnect', this.onDisconnect);
    this.port = null;
    this.writer = null;
    this.setConnected(false);
    return { port, writer };
  }
}
