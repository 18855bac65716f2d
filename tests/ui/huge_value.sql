-- One row more for the server of a huge value's tests, which lets a packet of 64 MB
-- through: a url of 20 MB (20,971,520 bytes), machine name HUGE.
ALTER TABLE ie.ielog MODIFY url LONGTEXT;
INSERT INTO ie.ielog (time, name, url, ip, mac) VALUES
    ('2007-03-17 12:00:00', 'HUGE', CONCAT('http://x/', REPEAT('x', 20971511)), '192.168.0.1',
     '00-00-00-00-00-01');
