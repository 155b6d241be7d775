// The web lab's preview document. It is loaded in a sandboxed frame without "allow-same-origin",
// so it has an opaque origin: the learner's code reaches neither the lab page, nor the app's
// storage, nor the bridge. It takes one document text from the lab page, writes it as its own
// document (its scripts run under this page's policy) and reports the title back. The compiled
// SCSS may follow in a later message: it becomes the text of the document's first style.
(function () {
  'use strict';
  var lab = window.parent;
  if (lab === window) return;
  var kinds = { ready: 'webdev-preview:ready', render: 'webdev-preview:render', scss: 'webdev-preview:scss', title: 'webdev-preview:title' };
  var lastTitle = null;

  function reportTitle() {
    var title = String(document.title || '').slice(0, 200);
    if (title === lastTitle) return;
    lastTitle = title;
    lab.postMessage({ type: kinds.title, title: title }, '*');
  }

  function onMessage(event) {
    if (event.source !== lab) return;
    var data = event.data;
    if (!data || data.type !== kinds.render || typeof data.text !== 'string') return;
    window.removeEventListener('message', onMessage);
    document.open();
    // Listeners from before open() are gone; these belong to the written document.
    window.addEventListener('load', reportTitle);
    new MutationObserver(reportTitle).observe(document, { childList: true, subtree: true, characterData: true });
    document.write(data.text);
    document.close();
    var scssStyle = document.getElementsByTagName('style')[0] || null;
    window.addEventListener('message', function (e) {
      var d = e.data;
      if (e.source !== lab || !d || d.type !== kinds.scss || typeof d.css !== 'string' || !scssStyle) return;
      scssStyle.textContent = d.css;
    });
    reportTitle();
  }

  window.addEventListener('message', onMessage);
  lab.postMessage({ type: kinds.ready }, '*');
})();
