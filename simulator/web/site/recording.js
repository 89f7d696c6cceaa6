// "Record LCD" and "Stop recording" (and Ctrl+R): the LCD as an animated GIF, made in the worker
// by the core's recorder at the instrument's event points, exactly as zr50-run's `record FILE`
// makes it, and offered as a download when it stops.
export class Recording {
  constructor({ record, stop, send, say }) {
    this.record = record;
    this.stop = stop;
    this.send = send;
    this.say = say;
    this.running = false;
    record.addEventListener('click', () => this.start());
    stop.addEventListener('click', () => this.finish());
    window.addEventListener('keydown', (event) => {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'r') {
        // Ctrl+R would reload the page and lose the recording.
        event.preventDefault();
        this.toggle();
      }
    });
  }

  toggle() {
    if (this.running) {
      this.finish();
    } else {
      this.start();
    }
  }

  start() {
    this.send({ type: 'record' });
  }

  finish() {
    this.send({ type: 'record-stop' });
  }

  // The worker's answers: recording {running}, gif {bytes, seconds} or record-failed {message}.
  handle(data) {
    if (data.type === 'recording') {
      this.show(data.running);
      if (data.running) {
        this.say('Recording the LCD.');
      }
    } else if (data.type === 'gif') {
      this.show(false);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([data.bytes], { type: 'image/gif' }));
      link.download = 'zr50-lcd.gif';
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      this.say(`LCD recording saved: ${data.seconds.toFixed(2)} s, ${data.bytes.length} bytes.`);
    } else if (data.type === 'record-failed') {
      this.show(false);
      this.say(`Cannot record the LCD: ${data.message}`, true);
    }
  }

  show(running) {
    this.running = running;
    this.record.disabled = running;
    this.stop.disabled = !running;
  }
}
