'use strict';
// Audio files dropped on the queue pane are uploaded one after another and queued by the program.

const QueueDrop = (() => {
  let queueDropDepth = 0;
  // The uploads of every drop, one after another: a drop made while another still uploads waits for it.
  let uploadQueue = Promise.resolve();

  function carriesFiles(e) {
    const types = e.dataTransfer && e.dataTransfer.types;
    return !!types && Array.from(types).includes('Files');
  }

  function showDropOverlay(show) {
    $('queueDropOverlay').hidden = !show;
  }

  function setUploadStatus(text) {
    uploadStatusText = text;
    setText($('topStatus'), text || (state && state.statusMessage) || 'Ready');
  }

  function uploadDroppedFiles(files) {
    const kept = supportedAudioFiles(files);
    if (kept.length === 0) {
      showBigError('Unsupported file type. Please drop .mp3 or .wav audio files into the queue.', null);
      return uploadQueue;
    }
    uploadQueue = uploadQueue.then(() => uploadFiles(kept)).catch((err) => console.error(err));
    return uploadQueue;
  }

  async function uploadFiles(kept) {
    let loaded = 0;
    try {
      for (const file of kept) {
        setUploadStatus('Loading ' + file.name + ' (' + (loaded + 1) + '/' + kept.length + ')...');
        const seq = replyOrder.next();
        let res;
        let data;
        try {
          res = await fetch('/api/upload-track', {
            method: 'POST',
            headers: { 'X-Filename': encodeURIComponent(file.name) },
            body: file,
            cache: 'no-store',
          });
        } catch (err) {
          showBigError('Failed to load "' + file.name + '": ' + ((err && err.message) || String(err)), null);
          continue;
        }
        try {
          data = await res.json();
        } catch (err) {
          if (res.ok) {
            showBigError('Failed to load "' + file.name + '": ' + ((err && err.message) || String(err)), null);
            continue;
          }
          data = null;
        }
        if (!res.ok) {
          showBigError((data && data.error) || 'Could not load "' + file.name + '".', null);
          continue;
        }
        loaded += 1;
        applySnapshot(seq, data);
      }
    } finally {
      setUploadStatus('');
    }
  }

  function bind() {
    const pane = $('queuePane');
    pane.addEventListener('dragenter', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      queueDropDepth += 1;
      showDropOverlay(true);
    });
    pane.addEventListener('dragover', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
    });
    pane.addEventListener('dragleave', (e) => {
      if (!carriesFiles(e)) return;
      queueDropDepth = Math.max(0, queueDropDepth - 1);
      if (queueDropDepth === 0) showDropOverlay(false);
    });
    pane.addEventListener('drop', (e) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.stopPropagation();
      queueDropDepth = 0;
      showDropOverlay(false);
      const files = e.dataTransfer ? Array.from(e.dataTransfer.files || []) : [];
      uploadDroppedFiles(files);
    });
    // A file dropped anywhere else is ignored instead of being opened by the browser.
    window.addEventListener('dragover', (e) => e.preventDefault());
    window.addEventListener('drop', (e) => e.preventDefault());
  }

  return { bind };
})();
