#!/usr/bin/env python3
"""The made-up sample layers of the overlay buttons: DET_TYP.shp (forest
types, fields LT and SLT) and USES_P.shp (protected areas, fields N_KOD and
NAZEV) over the sample VRANOV, each a few rectangles, with .shx and .dbf.
Usage: scripts/make-overlay-samples.py data/samples"""
import os
import struct
import sys

def shp(path, polys, fields, rows):
    def header(words, box):
        h = struct.pack('>7i', 9994,0,0,0,0,0,words) + struct.pack('<2i',1000,5)
        h += struct.pack('<8d', box[0],box[1],box[2],box[3],0,0,0,0)
        return h
    recs=[]; 
    for p in polys:
        xs=[q[0] for q in p]; ys=[q[1] for q in p]
        c = struct.pack('<i',5)+struct.pack('<4d',min(xs),min(ys),max(xs),max(ys))+struct.pack('<2i',1,len(p))+struct.pack('<i',0)
        for x,y in p: c+=struct.pack('<2d',x,y)
        recs.append(c)
    allx=[q[0] for p in polys for q in p]; ally=[q[1] for p in polys for q in p]
    box=(min(allx),min(ally),max(allx),max(ally))
    body=b''; idx=b''; off=50
    for i,c in enumerate(recs):
        idx+=struct.pack('>2i',off,len(c)//2)
        body+=struct.pack('>2i',i+1,len(c)//2)+c
        off+=4+len(c)//2
    open(path+'.shp','wb').write(header((100+len(body))//2,box)+body)
    open(path+'.shx','wb').write(header((100+len(idx))//2,box)+idx)
    # dbf
    reclen=1+sum(f[2] for f in fields)
    hl=32+32*len(fields)+1
    d=struct.pack('<4BIHH20x',3,126,12,14,len(rows),hl,reclen)
    d=bytearray(d); d[29]=0xC8
    for name,t,w in fields:
        d+=name.encode().ljust(11,b'\0')+t.encode()+b'\0'*4+bytes([w,0])+b'\0'*14
    d+=b'\r'
    for r in rows:
        d+=b' '
        for (name,t,w),v in zip(fields,r):
            b=str(v).encode('cp1250')
            d+= (b.rjust(w) if t=='N' else b.ljust(w))[:w]
    d+=b'\x1a'
    open(path+'.dbf','wb').write(bytes(d))
def rect(x0,y0,x1,y1): return [(x0,y0),(x0,y1),(x1,y1),(x1,y0),(x0,y0)]
out=sys.argv[1]
# Three strips of forest types, west to east.
shp(os.path.join(out,'DET_TYP'),
    [rect(-720620,-1050220,-720380,-1049980), rect(-720380,-1050220,-720150,-1049980), rect(-720150,-1050220,-719980,-1049980)],
    [('LT','C',3),('SLT','C',3)], [('3B1','3B'),('4B1','4B'),('5S1','5S')])
# A local biocentre in compartment 1 and a regional corridor along the east edge.
shp(os.path.join(out,'USES_P'),
    [rect(-720260,-1050180,-720060,-1050020), rect(-720060,-1050220,-719980,-1049980)],
    [('N_KOD','C',20),('NAZEV','C',40)], [('LBC 12','Pod Kozi horou'),('RBK 3','Zdarsky potok')])
