// Draws the report's charts from the data embedded in the page and makes
// its tables sortable. Every chart's numbers are also in the table beside
// it, so nothing is lost without this script.
(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('report-data').textContent);
  var palette = ['#0b5cad', '#d1495b', '#2a9d8f', '#e9a03b', '#6c4ab6', '#5c7080', '#3d8b3d'];
  var svgNs = 'http://www.w3.org/2000/svg';

  Chart.defaults.animation = false;
  Chart.defaults.font.family = getComputedStyle(document.body).fontFamily;
  Chart.defaults.color = '#1b1f24';

  function barChart(canvas, spec) {
    var datasets = spec.series.map(function (series, index) {
      var color = spec.colors[index] || palette[index % palette.length];
      return { label: series.label, data: series.values, backgroundColor: color };
    });
    var axisTitle = function (text) { return { display: !!text, text: text || '' }; };
    var valueAxis = { beginAtZero: true, title: axisTitle(spec.valueTitle), ticks: { precision: 0 } };
    var labelAxis = { title: axisTitle(spec.labelTitle), ticks: { autoSkip: false } };
    if (spec.stacked) { valueAxis.stacked = true; labelAxis.stacked = true; }
    return new Chart(canvas, {
      type: 'bar',
      data: { labels: spec.labels, datasets: datasets },
      options: {
        indexAxis: spec.horizontal ? 'y' : 'x',
        responsive: true,
        maintainAspectRatio: false,
        plugins: { legend: { display: datasets.length > 1 } },
        scales: spec.horizontal ? { x: valueAxis, y: labelAxis } : { x: labelAxis, y: valueAxis }
      }
    });
  }

  function svgElement(name, attributes, text) {
    var element = document.createElementNS(svgNs, name);
    Object.keys(attributes).forEach(function (key) { element.setAttribute(key, attributes[key]); });
    if (text !== undefined) element.textContent = text;
    return element;
  }

  // Rows are the old HRGs, columns the new; the shade grows with the count.
  function heatMap(svg, spec) {
    var cell = 34, left = 90, top = 86;
    var width = left + cell * spec.columns.length + 8, height = top + cell * spec.rows.length + 8;
    svg.setAttribute('viewBox', '0 0 ' + width + ' ' + height);
    svg.setAttribute('width', width);
    svg.setAttribute('height', height);
    var largest = 1;
    spec.values.forEach(function (row) { row.forEach(function (value) { largest = Math.max(largest, value); }); });
    svg.appendChild(svgElement('text', { x: left, y: 14, 'font-size': 12, fill: '#57606a' }, spec.columnTitle + ' \u2192'));
    svg.appendChild(svgElement('text', { x: 4, y: top - 6, 'font-size': 12, fill: '#57606a' }, spec.rowTitle + ' \u2193'));
    spec.columns.forEach(function (name, column) {
      var x = left + column * cell + cell / 2;
      svg.appendChild(svgElement('text', { x: x, y: top - 8, 'font-size': 11, transform: 'rotate(-55 ' + x + ' ' + (top - 8) + ')' }, name));
    });
    spec.rows.forEach(function (name, row) {
      var y = top + row * cell;
      svg.appendChild(svgElement('text', { x: left - 6, y: y + cell / 2 + 4, 'font-size': 11, 'text-anchor': 'end' }, name));
      spec.values[row].forEach(function (value, column) {
        var x = left + column * cell;
        var share = value > 0 ? Math.sqrt(value / largest) : 0;
        var light = Math.round(97 - share * 62);
        var square = svgElement('rect', {
          x: x + 1, y: y + 1, width: cell - 2, height: cell - 2, rx: 3,
          fill: value > 0 ? 'hsl(211, 85%, ' + light + '%)' : '#f6f8fa',
          stroke: spec.rows[row] === spec.columns[column] ? '#1b1f24' : 'none', 'stroke-width': 1.5
        });
        square.appendChild(svgElement('title', {}, spec.rows[row] + ' \u2192 ' + spec.columns[column] + ': ' + value));
        svg.appendChild(square);
        if (value > 0) {
          svg.appendChild(svgElement('text', {
            x: x + cell / 2, y: y + cell / 2 + 4, 'font-size': 11, 'text-anchor': 'middle',
            fill: light < 60 ? '#fff' : '#1b1f24'
          }, String(value)));
        }
      });
    });
  }

  document.querySelectorAll('[data-chart]').forEach(function (element) {
    var spec = data.charts[element.getAttribute('data-chart')];
    if (spec.kind === 'heatmap') heatMap(element, spec); else barChart(element, spec);
    element.setAttribute('data-drawn', 'true');
  });

  function sortKey(cell, numeric) {
    var key = cell.getAttribute('data-sort') || cell.textContent;
    return numeric ? parseFloat(key) || 0 : key;
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var headers = table.querySelectorAll('thead th');
    headers.forEach(function (header, column) {
      var button = document.createElement('button');
      button.type = 'button';
      button.textContent = header.textContent;
      header.textContent = '';
      header.appendChild(button);
      button.addEventListener('click', function () {
        var numeric = header.classList.contains('num');
        var ascending = header.getAttribute('aria-sort') !== 'ascending';
        headers.forEach(function (other) { other.removeAttribute('aria-sort'); });
        header.setAttribute('aria-sort', ascending ? 'ascending' : 'descending');
        var body = table.tBodies[0];
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = sortKey(a.cells[column], numeric), y = sortKey(b.cells[column], numeric);
          var order = x < y ? -1 : x > y ? 1 : 0;
          return ascending ? order : -order;
        });
        rows.forEach(function (row) { body.appendChild(row); });
      });
    });
  });

  // Printing lays the page out anew; the charts follow the new widths.
  window.addEventListener('beforeprint', function () {
    Object.keys(Chart.instances).forEach(function (id) { Chart.instances[id].resize(); });
  });
})();
