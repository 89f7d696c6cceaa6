// The strip under the face that says what the inputs come from, as the window's: a replay's
// flight time or a profile's step beside a thin bar ("0:12:34 / 2:05:10, replay ended, paused,
// pressure held"), or why a log or a profile cannot be used, in dark red, for MESSAGE_MS before
// the state shows again. While something drives the inputs of an instrument that holds no VSI zero,
// it offers "VSI not zeroed: Zero VSI at rest" as a button on the line beneath, where it never
// takes the flight time's room.
//
// A screen reader hears of it through a polite region of its own, and only when something happens:
// a replay or profile starts, pauses, goes on or ends, or cannot be used; never the time ticking by.

const MESSAGE_MS = 10000;

export class ReplayStrip {
  // `announce`: a polite live region, outside the strip, which is hidden while nothing plays;
  // `offer`: the offer's button, beside the strip.
  constructor(strip, announce, offer) {
    this.strip = strip;
    this.announce = announce;
    this.text = strip.querySelector('.strip-text');
    this.bar = strip.querySelector('.strip-bar');
    this.fill = strip.querySelector('.strip-fill');
    this.offer = offer;
    this.state = null;
    this.message = '';
    this.messageUntil = 0;
    this.tooltip = '';
    this.timer = 0;
    this.live = '';  // a live feed's line, shown while nothing plays
  }

  // The live feed's status line from the module, or '' when none runs.
  showLive(text) {
    this.live = text;
    this.render();
  }

  // What plays, as the worker posts it (kind, nextMs, durationMs, ended, held, and its text as
  // the core says it: "0:12:34 / 2:05:10, replay ended, paused, pressure held"), or null.
  show(state) {
    const before = this.state;
    this.state = state;
    if (state !== null && (before === null || state.ended !== before.ended || state.paused !== before.paused)) {
      this.say(state.text);
    } else if (state === null && before !== null && !before.ended) {
      this.say('Stopped');
    }
    this.render();
  }

  say(text) {
    this.announce.textContent = text;
  }

  // What hovering over the strip tells of the running replay: the file, the reader's notes.
  setTooltip(text) {
    this.tooltip = text;
    this.render();
  }

  // The offer's words: the core's lead, and the action.
  setOfferText(text) {
    this.offer.textContent = text;
    this.offer.title = text;
  }

  // Whether the strip offers zeroing the VSI.
  setOffer(offered) {
    this.offer.hidden = !offered;
    this.render();
  }

  showMessage(message) {
    this.say(message);
    this.message = message;
    this.messageUntil = performance.now() + MESSAGE_MS;
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.render(), MESSAGE_MS);
    this.render();
  }

  render() {
    const messageShows = this.message !== '' && (this.state === null || performance.now() < this.messageUntil);
    if (!messageShows) {
      this.message = '';
    }
    this.strip.hidden = !messageShows && this.state === null && this.live === '';
    this.strip.classList.toggle('error', messageShows);
    if (messageShows) {
      this.text.textContent = this.message;
      this.strip.title = this.message;
      return;
    }
    if (this.state === null) {
      this.text.textContent = this.live;
      this.strip.title = this.live;
      return;
    }
    const { nextMs, durationMs } = this.state;
    this.text.textContent = this.state.text;
    const percent = durationMs > 0 ? (100 * nextMs) / durationMs : 100;
    this.fill.style.width = `${percent}%`;
    this.bar.setAttribute('aria-valuenow', String(Math.round(percent)));
    this.bar.setAttribute('aria-valuetext', this.text.textContent);
    this.strip.title = this.tooltip;
  }
}
