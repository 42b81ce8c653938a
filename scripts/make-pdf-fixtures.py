#!/usr/bin/python3
"""Writes the PDF fixtures of the document import under pages/tests/ai/documents/fixtures/pdf/.

Run with Debian's python3 (python3-reportlab), with LibreOffice and qpdf on PATH; see
scripts/install-fixture-tools.sh. Every file is small and committed; `make fixtures` runs this
again. What each file must read as is in expected.json beside them, written by hand.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zlib

from reportlab import rl_config
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfgen import canvas

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, 'pages', 'tests', 'ai', 'documents', 'fixtures', 'pdf')

pdfmetrics.registerFont(UnicodeCIDFont('STSong-Light'))


def out(name):
    return os.path.join(OUT, name)


def run(*cmd, **kw):
    subprocess.run(cmd, check=True, **kw)


# --- LibreOffice: four subset fonts that all number their glyphs from <01> -------------------

FODT_HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Noto Sans CJK SC" svg:font-family="'Noto Sans CJK SC'"/>
  <style:font-face style:name="Noto Serif CJK SC" svg:font-family="'Noto Serif CJK SC'"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="'DejaVu Sans'"/>
  <style:font-face style:name="DejaVu Serif" svg:font-family="'DejaVu Serif'"/>
 </office:font-face-decls>
 <office:automatic-styles>
  <style:style style:name="P1" style:family="paragraph"><style:text-properties style:font-name="DejaVu Sans"
   style:font-name-asian="Noto Sans CJK SC" fo:font-size="12pt" style:font-size-asian="12pt"/></style:style>
  <style:style style:name="P2" style:family="paragraph"><style:text-properties style:font-name="DejaVu Serif"
   style:font-name-asian="Noto Serif CJK SC" fo:font-size="12pt" style:font-size-asian="12pt"/></style:style>
  <style:style style:name="T2" style:family="text"><style:text-properties style:font-name="DejaVu Serif"
   style:font-name-asian="Noto Serif CJK SC"/></style:style>
  <style:style style:name="Tab" style:family="table"><style:table-properties style:width="16cm"/></style:style>
  <style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/>
   <style:text-properties style:font-name="DejaVu Sans" style:font-name-asian="Noto Sans CJK SC"
   fo:font-size="12pt" style:font-size-asian="12pt"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
'''
FODT_TAIL = ' </office:text></office:body>\n</office:document>\n'


def esc(s):
    return s.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


def para(style, text):
    return f'  <text:p text:style-name="{style}">{text}</text:p>\n'


def libreoffice_pdf(name, body, workdir):
    src = os.path.join(workdir, name.replace('.pdf', '.fodt'))
    with open(src, 'w', encoding='utf-8') as f:
        f.write(FODT_HEAD + body + FODT_TAIL)
    # A profile of our own, so a LibreOffice already running for other fixtures does not
    # swallow the conversion.
    profile = 'file://' + os.path.join(workdir, 'lo-profile')
    run('soffice', f'-env:UserInstallation={profile}', '--headless', '--convert-to', 'pdf',
        '--outdir', workdir, src, stdout=subprocess.DEVNULL)
    return os.path.join(workdir, name)


def libreoffice_fonts(workdir):
    body = (
        para('P1', esc('第一季度销售额同比增长百分之十二'))
        + para('P2', esc('项目负责人：王小明，联系电话 13800000000'))
        + para('P1', esc('Quarterly revenue grew by 12% year over year.'))
        + para('P2', esc('Résumé of a naïve façade, “quoted” — done.'))
        + para('P1', esc('混合 Mixed ') + '<text:span text:style-name="T2">' + esc('字体 Fonts')
               + '</text:span>' + esc(' 同一行'))
        + '  <table:table table:name="T" table:style-name="Tab"><table:table-column table:number-columns-repeated="2"/>\n'
        + ''.join(
            '   <table:table-row>'
            + ''.join(f'<table:table-cell office:value-type="string">{para("P1", esc(c))}</table:table-cell>' for c in row)
            + '</table:table-row>\n'
            for row in [('2023.03-2024.06', '某公司 工程师'), ('2021.09-2023.02', '另一家公司 助理')])
        + '  </table:table>\n'
        + para('PB', esc('第二页：年度目标完成率 98%'))
    )
    pdf = libreoffice_pdf('libreoffice-fonts.pdf', body, workdir)
    shutil.copy(pdf, out('libreoffice-fonts.pdf'))


# --- reportlab -----------------------------------------------------------------------------

def rl_canvas(path, **kw):
    # invariant: no dates or random ids, so the bytes only change when this script does.
    c = canvas.Canvas(path, pagesize=A4, invariant=1, **kw)
    c.setTitle('ReportLab 生成的测试文件')
    c.setAuthor('砚川工伴')
    return c


def stsong_no_tounicode():
    # STSong-Light is a CID font reportlab does not embed and gives no ToUnicode map: only the
    # predefined UniGB-UCS2-H character map says what the codes are.
    c = rl_canvas(out('reportlab-stsong.pdf'))
    c.setFont('STSong-Light', 14)
    c.drawString(72, 760, '这是一份没有字符映射表的中文文档')
    c.drawString(72, 736, '报销金额合计：一千二百元整')
    c.setFont('Helvetica', 12)
    c.drawString(72, 712, 'Total: 1200 CNY')
    c.showPage()
    c.save()


def ascii85_flate():
    rl_config.useA85 = 1
    try:
        c = rl_canvas(out('reportlab-ascii85.pdf'), pageCompression=1)
        c.setFont('Helvetica', 12)
        c.drawString(72, 760, 'Invoice 2024-017: total 4,280.50 CNY')
        c.setFont('STSong-Light', 12)
        c.drawString(72, 736, '压缩并以 ASCII85 编码的内容流')
        c.showPage()
        c.save()
    finally:
        rl_config.useA85 = 0
    with open(out('reportlab-ascii85.pdf'), 'rb') as f:
        assert b'/ASCII85Decode' in f.read(), 'reportlab did not write an ASCII85 stream'


def multi_page(path, pages):
    c = rl_canvas(path)
    for lines in pages:
        y = 780
        for font, text in lines:
            c.setFont(font, 12)
            c.drawString(60, y, text)
            y -= 18
        c.showPage()
    c.save()


def object_streams(workdir):
    src = os.path.join(workdir, 'plain-3.pdf')
    multi_page(src, [
        [('STSong-Light', '第一页 对象流'), ('Helvetica', 'Object streams, page one')],
        [('STSong-Light', '第二页 交叉引用流'), ('Helvetica', 'Page two')],
        [('STSong-Light', '第三页 结束'), ('Helvetica', 'Page three')],
    ])
    run('qpdf', '--object-streams=generate', '--compress-streams=y', src, out('object-streams.pdf'))
    show = subprocess.run(['qpdf', '--show-xref', out('object-streams.pdf')], check=True,
                          capture_output=True, text=True).stdout
    assert 'compressed' in show, 'qpdf wrote no object stream'


PARAGRAPH = ('本季度团队围绕客户交付、流程改进与人才培养三条主线推进工作，'
             '各项指标稳中有升，重点项目按期上线，客户满意度持续提高。')


def long_chinese():
    # 24 pages of about 900 characters: the reader stops once 16,000 are in hand.
    pages = []
    for n in range(1, 25):
        lines = [('STSong-Light', f'第 {n} 页')]
        body = (PARAGRAPH * 20)[: 34 * 26]
        lines += [('STSong-Light', body[i:i + 34]) for i in range(0, len(body), 34)]
        pages.append(lines)
    multi_page(out('long-chinese.pdf'), pages)


def scanned():
    # A page that is only a picture, in a file whose metadata has plenty of words.
    from PIL import Image, ImageDraw
    img = Image.new('L', (400, 200), 255)
    d = ImageDraw.Draw(img)
    for i in range(8):
        d.rectangle([20, 20 + i * 22, 360 - (i % 3) * 40, 30 + i * 22], fill=40)
    tmp = out('scan.png')
    img.save(tmp)
    c = rl_canvas(out('scanned.pdf'))
    c.setSubject('扫描件：员工简历 第一页')
    c.drawImage(tmp, 72, 400, width=400, height=200)
    c.showPage()
    c.save()
    os.remove(tmp)


def encrypted(workdir):
    src = os.path.join(workdir, 'secret-src.pdf')
    multi_page(src, [[('STSong-Light', '加密文件的正文'), ('Helvetica', 'Opened without a password')]])
    # An empty user password: anyone may open it, the contents are still AES-encrypted.
    run('qpdf', '--encrypt', '', 'owner-pw', '128', '--use-aes=y', '--', src, out('encrypted-empty-password.pdf'))
    run('qpdf', '--encrypt', 'open-sesame', 'owner-pw', '256', '--', src, out('encrypted-open-password.pdf'))


# --- Written by hand: what no tool here writes ---------------------------------------------

def hand_written():
    """Pages whose objects come in reverse file order, octal escapes, lines written in runs.

    Page 1 writes one visual line in three runs moved by Td, one word glyph by glyph with Tm,
    and a line whose right half comes first in the content stream.
    """
    hw = lambda s: pdfmetrics.stringWidth(s, 'Helvetica', 12)  # noqa: E731
    space = hw(' ')

    def runs(x, y, words):
        ops = [f'BT /F1 12 Tf {x:.2f} {y} Td']
        for i, w in enumerate(words):
            if i:
                ops.append(f'{hw(words[i - 1]) + space:.2f} 0 Td')
            ops.append(f'({w}) Tj')
        ops.append('ET')
        return ' '.join(ops)

    def glyphs(x, y, word):
        ops = ['BT /F1 12 Tf']
        for ch in word:
            ops.append(f'1 0 0 1 {x:.2f} {y} Tm ({ch}) Tj')
            x += hw(ch)
        ops.append('ET')
        return ' '.join(ops)

    page1 = '\n'.join([
        runs(72, 760, ['Written', 'in', 'three', 'runs.']),
        glyphs(72, 740, 'Glyphwise'),
        f'BT /F1 12 Tf {72 + hw("Left half") + space:.2f} 720 Td (right half.) Tj ET',
        'BT /F1 12 Tf 72 720 Td (Left half) Tj ET',
        'BT /F1 12 Tf 72 700 Td (Caf\\351 cr\\350me \\(octal\\)) Tj ET',
    ])
    page2 = 'BT /F1 12 Tf 72 760 Td (Second page.) Tj ET'
    page3 = 'BT /F1 12 Tf 72 760 Td [(Third) -250 (page, with TJ.)] TJ ET'

    # Object numbers: 1 catalog, 2 pages, 3 font; pages 4/5/6 with contents 7/8/9,
    # written to the file as page 3, page 2, page 1.
    objs = {
        1: b'<< /Type /Catalog /Pages 2 0 R >>',
        2: b'<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 3 >>',
        3: b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>',
    }
    for page_obj, content_obj, text in ((4, 7, page1), (5, 8, page2), (6, 9, page3)):
        objs[page_obj] = (f'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] '
                          f'/Resources << /Font << /F1 3 0 R >> >> /Contents {content_obj} 0 R >>').encode()
        data = zlib.compress(text.encode('latin-1'))
        objs[content_obj] = (f'<< /Length {len(data)} /Filter /FlateDecode >>\nstream\n'.encode()
                             + data + b'\nendstream')
    order = [1, 2, 3, 6, 9, 5, 8, 4, 7]
    body = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
    offsets = {}
    for n in order:
        offsets[n] = len(body)
        body += f'{n} 0 obj\n'.encode() + objs[n] + b'\nendobj\n'
    xref = len(body)
    body += f'xref\n0 {len(objs) + 1}\n0000000000 65535 f \n'.encode()
    for n in range(1, len(objs) + 1):
        body += f'{offsets[n]:010d} 00000 n \n'.encode()
    body += f'trailer\n<< /Size {len(objs) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n'.encode()
    with open(out('hand-order-octal.pdf'), 'wb') as f:
        f.write(body)


def corrupt():
    # A PDF header over bytes that hold no document at all.
    with open(out('corrupt.pdf'), 'wb') as f:
        f.write(b'%PDF-1.7\n' + bytes((i * 37 + 11) % 256 for i in range(2048)))


def main():
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as workdir:
        libreoffice_fonts(workdir)
        stsong_no_tounicode()
        ascii85_flate()
        object_streams(workdir)
        long_chinese()
        scanned()
        encrypted(workdir)
    hand_written()
    corrupt()
    for name in sorted(os.listdir(OUT)):
        print(f'{os.path.getsize(out(name)):8d}  {name}')


if __name__ == '__main__':
    sys.exit(main())
